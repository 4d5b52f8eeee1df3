// ramp~ LENGTH: 0, 1, ..., LENGTH - 1, then again from 0: the sync signal of an
// FFT whose frames are LENGTH samples long. Without a length (or with one
// below 1) frames are 512 samples, the usual FFT size. A number at the inlet
// sets a new length; the count goes on and wraps at the new length.
#include "builtins.h"
#include "max_api.h"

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

t_ramp* ramp_new(t_atom_long length) {
    auto* x = static_cast<t_ramp*>(object_alloc(ramp_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 0);
    outlet_new(x, "signal");
    x->length.store(ramp_length(length), std::memory_order_relaxed);
    x->position = 0;
    return x;
}

void ramp_int(t_ramp* x, t_atom_long length) {
    x->length.store(ramp_length(length), std::memory_order_relaxed);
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

t_int* ramp_perform(t_int* w) {
    auto* x = reinterpret_cast<t_ramp*>(w[1]);
    if (!x->x_obj.z_disabled)
        ramp_fill(x, reinterpret_cast<t_sample*>(w[2]), static_cast<long>(w[3]));
    return w + 4;
}

void ramp_perform64(t_ramp* x, t_object*, double**, long, double** outs, long, long frames, long,
                    void*) {
    if (!x->x_obj.z_disabled) ramp_fill(x, outs[0], frames);
}

void ramp_dsp(t_ramp* x, t_signal** sp, short*) {
    dsp_add(ramp_perform, 3, x, sp[0]->s_vec, sp[0]->s_n);
}

void ramp_dsp64(t_ramp* x, t_object* dsp64, short*, double, long, long) {
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(ramp_perform64));
}

} // namespace

void mxhost::ramp_setup() {
    t_class* c = class_new("ramp~", MX_NEW(ramp_new), reinterpret_cast<method>(&z_dsp_free),
                           sizeof(t_ramp), nullptr, A_DEFLONG, 0);
    class_addmethod(c, MX_METHOD(ramp_dsp), "dsp", A_CANT, 0);
    class_addmethod(c, MX_METHOD(ramp_dsp64), "dsp64", A_CANT, 0);
    class_addmethod(c, MX_METHOD(ramp_int), "int", A_LONG, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    ramp_class = c;
}
