// A test external with a method for the 64-bit signal chain only, so the
// runner's check for a missing 32-bit method can be seen. Outputs 1.
#include "max_api.h"

#include <algorithm>

static t_class* only64_class;

struct t_only64 {
    t_pxobject x_obj;
};

static t_only64* only64_new() {
    auto* x = static_cast<t_only64*>(object_alloc(only64_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 1);
    outlet_new(x, "signal");
    return x;
}

static void only64_perform64(t_only64*, t_object*, double**, long, double** outs, long, long frames,
                             long, void*) {
    std::fill(outs[0], outs[0] + frames, 1.0);
}

static void only64_dsp64(t_only64* x, t_object* dsp64, short*, double, long, long) {
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(only64_perform64));
}

MX_EXPORT void ext_main(void) {
    t_class* c = class_new("mxonly64~", MX_NEW(only64_new), reinterpret_cast<method>(&z_dsp_free),
                           sizeof(t_only64), nullptr, 0);
    class_addmethod(c, MX_METHOD(only64_dsp64), "dsp64", A_CANT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    only64_class = c;
}
