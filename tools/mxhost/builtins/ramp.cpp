// ramp~ LENGTH: 0, 1, ..., LENGTH - 1, then again from 0: the sync signal of an
// FFT whose frames are LENGTH samples long. Without a length (or with one
// below 1) frames are 512 samples, the usual FFT size. A number at the inlet
// sets a new length; the count goes on and wraps at the new length.
#include "builtins.h"
#include "source.h"

#include <atomic>
#include <cstdint>

namespace {

t_class* ramp_class;

constexpr std::int64_t ramp_default_length = 512;
constexpr std::int64_t ramp_max_length = std::int64_t{1} << 40; // exact in a double

struct t_ramp {
    t_pxobject x_obj;
    std::atomic<std::int64_t> length; // written by messages, read once per vector
    std::int64_t position;            // audio thread only
};

std::int64_t ramp_length(t_atom_long n) {
    if (n < 1) return ramp_default_length;
    return n > ramp_max_length ? ramp_max_length : n;
}

template <class Sample> void ramp_fill(t_ramp* x, Sample* out, long n) {
    std::int64_t length = x->length.load(std::memory_order_relaxed);
    std::int64_t p = x->position % length;
    for (long i = 0; i < n; ++i) {
        out[i] = static_cast<Sample>(p);
        if (++p == length) p = 0;
    }
    x->position = p;
}

using RampSource = mxhost::Source<t_ramp, ramp_fill<t_sample>, ramp_fill<double>>;

t_ramp* ramp_new(t_atom_long length) {
    t_ramp* x = RampSource::alloc(ramp_class);
    if (!x) return nullptr;
    x->length.store(ramp_length(length), std::memory_order_relaxed);
    x->position = 0;
    return x;
}

void ramp_int(t_ramp* x, t_atom_long length) {
    x->length.store(ramp_length(length), std::memory_order_relaxed);
}

} // namespace

void mxhost::ramp_setup() {
    t_class* c = RampSource::make_class("ramp~", MX_NEW(ramp_new),
                                        reinterpret_cast<method>(&z_dsp_free), A_DEFLONG);
    class_addmethod(c, MX_METHOD(ramp_int), "int", A_LONG, 0);
    source_register(c);
    ramp_class = c;
}
