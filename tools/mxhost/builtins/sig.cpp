// sig~ VALUE: a constant signal. A number at the inlet sets a new value.
#include "builtins.h"
#include "max_api.h"

#include <algorithm>
#include <atomic>

namespace {

t_class* sig_class;

struct t_sig {
    t_pxobject x_obj;
    std::atomic<double> value; // written by messages, read once per vector
};

t_sig* sig_new(double value) {
    auto* x = static_cast<t_sig*>(object_alloc(sig_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 0);
    outlet_new(x, "signal");
    x->value.store(value, std::memory_order_relaxed);
    return x;
}

void sig_float(t_sig* x, double value) {
    x->value.store(value, std::memory_order_relaxed);
}

template <class Sample> void sig_fill(t_sig* x, Sample* out, long n) {
    std::fill(out, out + n, static_cast<Sample>(x->value.load(std::memory_order_relaxed)));
}

t_int* sig_perform(t_int* w) {
    auto* x = reinterpret_cast<t_sig*>(w[1]);
    if (!x->x_obj.z_disabled)
        sig_fill(x, reinterpret_cast<t_sample*>(w[2]), static_cast<long>(w[3]));
    return w + 4;
}

void sig_perform64(t_sig* x, t_object*, double**, long, double** outs, long, long frames, long,
                   void*) {
    if (!x->x_obj.z_disabled) sig_fill(x, outs[0], frames);
}

void sig_dsp(t_sig* x, t_signal** sp, short*) {
    dsp_add(sig_perform, 3, x, sp[0]->s_vec, sp[0]->s_n);
}

void sig_dsp64(t_sig* x, t_object* dsp64, short*, double, long, long) {
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(sig_perform64));
}

} // namespace

void mxhost::sig_setup() {
    t_class* c = class_new("sig~", MX_NEW(sig_new), reinterpret_cast<method>(&z_dsp_free),
                           sizeof(t_sig), nullptr, A_DEFFLOAT, 0);
    class_addmethod(c, MX_METHOD(sig_dsp), "dsp", A_CANT, 0);
    class_addmethod(c, MX_METHOD(sig_dsp64), "dsp64", A_CANT, 0);
    class_addmethod(c, MX_METHOD(sig_float), "float", A_FLOAT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    sig_class = c;
}
