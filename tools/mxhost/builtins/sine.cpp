// sine~ HZ [AMPLITUDE [OFFSET]]: a sine wave, OFFSET + AMPLITUDE * sin(2 pi phase).
// Amplitude 1 and offset 0 by default; with them a sine~ can sweep a cutoff
// directly (sine~ 0.2 900 1000 moves between 100 and 1900). The phase runs in
// double precision whatever the chain width. A number at the inlet sets HZ.
#include "builtins.h"
#include "max_api.h"

#include <atomic>
#include <cmath>

namespace {

t_class* sine_class;

struct t_sine {
    t_pxobject x_obj;
    std::atomic<double> hz; // written by messages, read once per vector
    double amplitude;
    double offset;
    double phase; // in cycles, 0 <= phase < 1; audio thread only
    double sr;    // set when the chain is built
};

double sine_rate(double sr) {
    return sr > 0.0 ? sr : 44100.0;
}

t_sine* sine_new(t_symbol*, long argc, t_atom* argv) {
    auto* x = static_cast<t_sine*>(object_alloc(sine_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 0);
    outlet_new(x, "signal");
    x->hz.store(argc > 0 ? atom_getfloat(argv) : 0.0, std::memory_order_relaxed);
    x->amplitude = argc > 1 ? atom_getfloat(argv + 1) : 1.0;
    x->offset = argc > 2 ? atom_getfloat(argv + 2) : 0.0;
    x->phase = 0.0;
    x->sr = sine_rate(sys_getsr());
    return x;
}

void sine_float(t_sine* x, double hz) {
    x->hz.store(hz, std::memory_order_relaxed);
}

template <class Sample> void sine_fill(t_sine* x, Sample* out, long n) {
    constexpr double two_pi = 6.283185307179586;
    double step = x->hz.load(std::memory_order_relaxed) / x->sr;
    if (!std::isfinite(step)) step = 0.0;
    double phase = x->phase;
    for (long i = 0; i < n; ++i) {
        out[i] = static_cast<Sample>(x->offset + x->amplitude * std::sin(two_pi * phase));
        phase += step;
        phase -= std::floor(phase);
    }
    x->phase = phase;
}

t_int* sine_perform(t_int* w) {
    auto* x = reinterpret_cast<t_sine*>(w[1]);
    if (!x->x_obj.z_disabled)
        sine_fill(x, reinterpret_cast<t_sample*>(w[2]), static_cast<long>(w[3]));
    return w + 4;
}

void sine_perform64(t_sine* x, t_object*, double**, long, double** outs, long, long frames, long,
                    void*) {
    if (!x->x_obj.z_disabled) sine_fill(x, outs[0], frames);
}

void sine_dsp(t_sine* x, t_signal** sp, short*) {
    x->sr = sine_rate(sp[0]->s_sr);
    dsp_add(sine_perform, 3, x, sp[0]->s_vec, sp[0]->s_n);
}

void sine_dsp64(t_sine* x, t_object* dsp64, short*, double sr, long, long) {
    x->sr = sine_rate(sr);
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(sine_perform64));
}

} // namespace

void mxhost::sine_setup() {
    t_class* c = class_new("sine~", MX_NEW(sine_new), reinterpret_cast<method>(&z_dsp_free),
                           sizeof(t_sine), nullptr, A_GIMME, 0);
    class_addmethod(c, MX_METHOD(sine_dsp), "dsp", A_CANT, 0);
    class_addmethod(c, MX_METHOD(sine_dsp64), "dsp64", A_CANT, 0);
    class_addmethod(c, MX_METHOD(sine_float), "float", A_FLOAT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    sine_class = c;
}
