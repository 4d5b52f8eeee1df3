// sig~ VALUE: a constant signal. A number at the inlet sets a new value.
#include "builtins.h"
#include "source.h"

#include <algorithm>
#include <atomic>

namespace {

t_class* sig_class;

struct t_sig {
    t_pxobject x_obj;
    std::atomic<double> value; // written by messages, read once per vector
};

template <class Sample> void sig_fill(t_sig* x, Sample* out, long n) {
    std::fill(out, out + n, static_cast<Sample>(x->value.load(std::memory_order_relaxed)));
}

using SigSource = mxhost::Source<t_sig, sig_fill<t_sample>, sig_fill<double>>;

t_sig* sig_new(double value) {
    t_sig* x = SigSource::alloc(sig_class);
    if (!x) return nullptr;
    x->value.store(value, std::memory_order_relaxed);
    return x;
}

void sig_float(t_sig* x, double value) {
    x->value.store(value, std::memory_order_relaxed);
}

} // namespace

void mxhost::sig_setup() {
    t_class* c = SigSource::make_class("sig~", MX_NEW(sig_new),
                                       reinterpret_cast<method>(&z_dsp_free), A_DEFFLOAT);
    class_addmethod(c, MX_METHOD(sig_float), "float", A_FLOAT, 0);
    source_register(c);
    sig_class = c;
}
