// noise~ [SEED [AMPLITUDE]]: deterministic white noise, uniform in -1 <= x < 1
// (times AMPLITUDE, 1 by default).
// The generator is Marsaglia's 32-bit xorshift (shifts 13, 17, 5); each sample
// is its state read as a signed 32-bit number and divided by 2^31. SEED is
// taken modulo 2^32; 0 (or no seed) starts from 1, since the all-zero state
// would only ever give zeros. The same seed gives the same samples on both
// chains and at every vector size.
#include "builtins.h"
#include "source.h"

#include <cstdint>

namespace {

t_class* noise_class;

struct t_noise {
    t_pxobject x_obj;
    std::uint32_t state; // audio thread only
    double amplitude;
};

template <class Sample> void noise_fill(t_noise* x, Sample* out, long n) {
    std::uint32_t s = x->state;
    for (long i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        out[i] = static_cast<Sample>(static_cast<std::int32_t>(s) / 2147483648.0 * x->amplitude);
    }
    x->state = s;
}

using NoiseSource = mxhost::Source<t_noise, noise_fill<t_sample>, noise_fill<double>>;

t_noise* noise_new(t_symbol*, long argc, t_atom* argv) {
    t_noise* x = NoiseSource::alloc(noise_class);
    if (!x) return nullptr;
    if (!mxhost::source_arguments_are_numbers(&x->x_obj.z_ob, argc, argv)) return nullptr;
    t_atom_long seed = argc > 0 ? atom_getlong(argv) : 0;
    x->state = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed));
    if (x->state == 0) x->state = 1;
    x->amplitude = argc > 1 ? atom_getfloat(argv + 1) : 1.0;
    return x;
}

} // namespace

void mxhost::noise_setup() {
    t_class* c = NoiseSource::make_class("noise~", MX_NEW(noise_new),
                                         reinterpret_cast<method>(&z_dsp_free), A_GIMME);
    source_register(c);
    noise_class = c;
}
