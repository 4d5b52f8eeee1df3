// What every built-in source shares: a record that starts with its
// t_pxobject, no signal inlets, one signal outlet that a fill routine writes
// a vector at a time, at either sample width. While the object is disabled
// the fill is skipped and the outlet keeps what the host leaves in it.
#pragma once

#include "max_api.h"

#include <string>

namespace mxhost {

template <class Record> void source_ignores_rate(Record*, double) {}

// Fill32 and Fill64 write `n` samples of the record's signal; Prepare learns
// the chain's sample rate each time the chain is built.
template <class Record, void (*Fill32)(Record*, t_sample*, long),
          void (*Fill64)(Record*, double*, long),
          void (*Prepare)(Record*, double) = source_ignores_rate<Record>>
struct Source {
    static t_int* perform(t_int* w) {
        auto* x = reinterpret_cast<Record*>(w[1]);
        if (!x->x_obj.z_disabled)
            Fill32(x, reinterpret_cast<t_sample*>(w[2]), static_cast<long>(w[3]));
        return w + 4;
    }

    static void perform64(t_object* ob, t_object*, double**, long, double** outs, long, long frames,
                          long, void*) {
        auto* x = reinterpret_cast<Record*>(ob);
        if (!x->x_obj.z_disabled) Fill64(x, outs[0], frames);
    }

    static void dsp(void* record, t_signal** sp, short*) {
        auto* x = static_cast<Record*>(record);
        Prepare(x, sp[0]->s_sr);
        dsp_add(perform, 3, x, sp[0]->s_vec, static_cast<t_int>(sp[0]->s_n));
    }

    static void dsp64(void* record, t_object* chain, short*, double sr, long, long) {
        auto* x = static_cast<Record*>(record);
        Prepare(x, sr);
        dsp_add64_by_message(chain, x, perform64);
    }

    // The class with its "dsp" and "dsp64" methods. `argument_type` is the
    // constructor's one type code (A_GIMME, A_DEFFLOAT...). The caller adds
    // its message methods, then calls source_register.
    static t_class* make_class(const char* name, method mnew, method mfree, int argument_type) {
        t_class* c = class_new(name, mnew, mfree, sizeof(Record), nullptr, argument_type, 0);
        class_addmethod(c, reinterpret_cast<method>(&dsp), "dsp", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<method>(&dsp64), "dsp64", A_CANT, 0);
        class_dspinit(c);
        return c;
    }

    // A new record with its signal outlet, or null.
    static Record* alloc(t_class* c) {
        auto* x = static_cast<Record*>(object_alloc(c));
        if (!x) return nullptr;
        z_dsp_setup(&x->x_obj, 0);
        outlet_new(x, "signal");
        return x;
    }
};

inline void source_register(t_class* c) {
    class_register(gensym("box"), c);
}

// Whether every creation argument is a number; posts the first that is not,
// as the host does for a typed argument, so "sine~ 440hz" is refused.
inline bool source_arguments_are_numbers(t_object* x, long argc, const t_atom* argv) {
    for (long i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) != A_LONG && atom_gettype(argv + i) != A_FLOAT) {
            const t_symbol* s = atom_gettype(argv + i) == A_SYM ? argv[i].a_w.w_sym : nullptr;
            object_post(x, "creation argument %ld must be a number, got \"%s\"", i + 1,
                        s ? s->s_name : "");
            return false;
        }
    return true;
}

} // namespace mxhost
