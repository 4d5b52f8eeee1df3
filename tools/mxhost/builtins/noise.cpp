// noise~ [SEED [AMPLITUDE]]: deterministic white noise, uniform in -1 <= x < 1
// (times AMPLITUDE, 1 by default).
// The generator is Marsaglia's 32-bit xorshift (shifts 13, 17, 5); each sample
// is its state read as a signed 32-bit number and divided by 2^31. SEED is
// taken modulo 2^32; 0 (or no seed) starts from 1, since the all-zero state
// would only ever give zeros. The same seed gives the same samples on both
// chains and at every vector size.
#include "builtins.h"
#include "max_api.h"

#include <cstdint>

namespace {

t_class* noise_class;

struct t_noise {
    t_pxobject x_obj;
    std::uint32_t state; // audio thread only
    double amplitude;
};

t_noise* noise_new(t_symbol*, long argc, t_atom* argv) {
    auto* x = static_cast<t_noise*>(object_alloc(noise_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 0);
    outlet_new(x, "signal");
    t_atom_long seed = argc > 0 ? atom_getlong(argv) : 0;
    x->state = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed));
    if (x->state == 0) x->state = 1;
    x->amplitude = argc > 1 ? atom_getfloat(argv + 1) : 1.0;
    return x;
}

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

t_int* noise_perform(t_int* w) {
    auto* x = reinterpret_cast<t_noise*>(w[1]);
    if (!x->x_obj.z_disabled)
        noise_fill(x, reinterpret_cast<t_sample*>(w[2]), static_cast<long>(w[3]));
    return w + 4;
}

void noise_perform64(t_noise* x, t_object*, double**, long, double** outs, long, long frames, long,
                     void*) {
    if (!x->x_obj.z_disabled) noise_fill(x, outs[0], frames);
}

void noise_dsp(t_noise* x, t_signal** sp, short*) {
    dsp_add(noise_perform, 3, x, sp[0]->s_vec, sp[0]->s_n);
}

void noise_dsp64(t_noise* x, t_object* dsp64, short*, double, long, long) {
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(noise_perform64));
}

} // namespace

void mxhost::noise_setup() {
    t_class* c = class_new("noise~", MX_NEW(noise_new), reinterpret_cast<method>(&z_dsp_free),
                           sizeof(t_noise), nullptr, A_GIMME, 0);
    class_addmethod(c, MX_METHOD(noise_dsp), "dsp", A_CANT, 0);
    class_addmethod(c, MX_METHOD(noise_dsp64), "dsp64", A_CANT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    noise_class = c;
}
