// sine~ HZ [AMPLITUDE [OFFSET]]: a sine wave, OFFSET + AMPLITUDE * sin(2 pi phase).
// Amplitude 1 and offset 0 by default; with them a sine~ can sweep a cutoff
// directly (sine~ 0.2 900 1000 moves between 100 and 1900). The phase runs in
// double precision whatever the chain width. A number at the inlet sets HZ.
// The sine is the runner's own (cycle_sine.h), so that every build of the
// runner, the web's included, gives the same samples.
#include "builtins.h"
#include "cycle_sine.h"
#include "source.h"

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

void sine_set_rate(t_sine* x, double sr) {
    x->sr = sine_rate(sr);
}

template <class Sample> void sine_fill(t_sine* x, Sample* out, long n) {
    double step = x->hz.load(std::memory_order_relaxed) / x->sr;
    if (!std::isfinite(step)) step = 0.0;
    double phase = x->phase;
    for (long i = 0; i < n; ++i) {
        out[i] = static_cast<Sample>(x->offset + x->amplitude * mxhost::cycle_sine(phase));
        phase += step;
        phase -= std::floor(phase);
    }
    x->phase = phase;
}

using SineSource = mxhost::Source<t_sine, sine_fill<t_sample>, sine_fill<double>, sine_set_rate>;

t_sine* sine_new(t_symbol*, long argc, t_atom* argv) {
    t_sine* x = SineSource::alloc(sine_class);
    if (!x) return nullptr;
    if (!mxhost::source_arguments_are_numbers(&x->x_obj.z_ob, argc, argv)) return nullptr;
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

} // namespace

void mxhost::sine_setup() {
    t_class* c = SineSource::make_class("sine~", MX_NEW(sine_new),
                                        reinterpret_cast<method>(&z_dsp_free), A_GIMME);
    class_addmethod(c, MX_METHOD(sine_float), "float", A_FLOAT, 0);
    source_register(c);
    sine_class = c;
}
