// The host operations of max_api.h as the Pd bridge implements them (under
// their bridge names, mxpd_class_register and so on). Making classes and
// methods, symbols and the atom operations are the shared object model's
// (host/model/object_model.cpp), as are the methods reached directly
// (host/model/object_ports.cpp). Like the runtime's, every operation that
// can fail with an exception runs its body through no_exception_out: nothing
// is thrown into an external.
#include "pd_bridge.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace mxpd;
using mx::model::no_exception_out;

namespace {

// Converts the external's atoms to Pd's and sends them. An outlet whose Pd outlet is not made yet
// (finish_construction makes them after the constructor) sends nothing; the result is always null.
void* send_list(void* outlet, mxpd_symbol* s, short argc, const mxpd_atom* argv) {
    auto* out = static_cast<OutletRecord*>(outlet);
    if (!out || !out->pd) return nullptr;
    // A negative count counts as zero, so nothing of argv is read.
    const std::size_t n = argc > 0 ? static_cast<std::size_t>(argc) : 0;
    // Up to 64 atoms convert on the stack; a longer list, say 100 atoms, goes into the vector
    // sized to it.
    t_atom fixed[64];
    std::vector<t_atom> more;
    t_atom* atoms = fixed;
    if (n > std::size(fixed)) {
        more.resize(n);
        atoms = more.data();
    }
    for (std::size_t i = 0; i < n; ++i) {
        const mxpd_atom& a = argv[i];
        // Pd numbers are t_float only, so a long goes out as a float; in single-precision Pd,
        // longs beyond 2^24 round.
        if (a.a_type == A_LONG)
            SETFLOAT(&atoms[i], static_cast<t_float>(a.a_w.w_long));
        else if (a.a_type == MXPD_A_FLOAT)
            SETFLOAT(&atoms[i], static_cast<t_float>(a.a_w.w_float));
        else
            SETSYMBOL(&atoms[i], gensym(a.a_w.w_sym ? a.a_w.w_sym->s_name : ""));
    }
    // No selector, or "list", sends a list; any other selector goes out as a message of that name.
    if (!s || std::strcmp(s->s_name, "list") == 0)
        outlet_list(out->pd, &s_list, static_cast<int>(n), atoms);
    else
        outlet_anything(out->pd, gensym(s->s_name), static_cast<int>(n), atoms);
    return nullptr;
}

// The model is told whether construction is still under way; when it refuses, the reason goes to
// the object's console line and neither count changes.
void dsp_setup(t_pxobject* x, long nsignals) {
    mx_host_object* h = host_of(x);
    if (!h) {
        mx::model::report_misuse("z_dsp_setup: no object; no signal inlets made");
        return;
    }
    std::string why;
    if (!mx::model::add_signal_inlets(h->inlets, nsignals, !h->constructed, why)) {
        report_error(h, why);
        return;
    }
    // signal_inlets is what finish_construction reads to give the left inlet signals, and what
    // read_vectors matches against Pd's signal inlets.
    x->z_in = nsignals;
    h->signal_inlets = nsignals;
}

} // namespace

extern "C" {

// Registering a class in the box name space makes its Pd class.
t_max_err mxpd_class_register(mxpd_symbol* name_space, mxpd_class* c) {
    // A Pd class already set (c->pd) means an earlier registration, so a second one fails instead
    // of making another Pd class.
    if (!c || name_space != mxpd_gensym("box") || c->pd) {
        pd_error(nullptr, "class_register: %s; not registered",
                 !c                                 ? "no class"
                 : name_space != mxpd_gensym("box") ? "only the \"box\" name space is known"
                                                    : "the class is registered already");
        return MAX_ERR_GENERIC;
    }
    return no_exception_out("class_register", t_max_err{MAX_ERR_GENERIC}, [&] {
        if (!make_pd_class(c)) {
            pd_error(nullptr, "%s: Pd made no class", c->name.c_str());
            return t_max_err{MAX_ERR_GENERIC};
        }
        return t_max_err{MAX_ERR_NONE};
    });
}

// make_pd_class reads is_signal to add the "dsp" method, so this must come before
// mxpd_class_register.
void mxpd_class_dspinit(mxpd_class* c) {
    if (c) c->is_signal = true;
}

// allocate makes the Box from c->pd, so the class must be registered first. The external gets its
// record; host_of leads back to the bookkeeping.
void* mxpd_object_alloc(mxpd_class* c) {
    if (!c || !c->pd) {
        pd_error(nullptr, "object_alloc: %s; no object made",
                 !c ? "no class" : "the class is not registered");
        return nullptr;
    }
    return no_exception_out("object_alloc", static_cast<void*>(nullptr), [&]() -> void* {
        mx_host_object* h = allocate(c);
        if (!h) {
            pd_error(nullptr, "%s: object_alloc: out of memory; no object made", c->name.c_str());
            return nullptr;
        }
        return h->record;
    });
}

void mxpd_object_post(mxpd_object* x, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The lambda reads args before va_end, which runs once no_exception_out returns.
    no_exception_out("object_post",
                     [&] { post("%s", mx::model::post_line(x, format, args).c_str()); });
    va_end(args);
}

void* mxpd_outlet_new(void* x, const char* type) {
    // Only the exact type "signal" makes a signal outlet; null or any other type makes a message
    // outlet.
    const bool signal = type && std::strcmp(type, "signal") == 0;
    return no_exception_out("outlet_new", static_cast<void*>(nullptr),
                            [&] { return make_outlet(x, signal); });
}

void* mxpd_intout(void* x) {
    return no_exception_out("intout", static_cast<void*>(nullptr),
                            [&] { return make_outlet(x, false); });
}

void* mxpd_outlet_int(void* outlet, t_atom_long n) {
    auto* out = static_cast<OutletRecord*>(outlet);
    // Pd's outlets carry floats only, so the integer goes out as a float.
    if (out && out->pd) outlet_float(out->pd, static_cast<t_float>(n));
    return nullptr;
}

void* mxpd_outlet_list(void* outlet, mxpd_symbol* s, short argc, mxpd_atom* argv) {
    return no_exception_out("outlet_list", static_cast<void*>(nullptr),
                            [&] { return send_list(outlet, s, argc, argv); });
}

void* mxpd_intin(void* x, short n) {
    return no_exception_out("intin", static_cast<void*>(nullptr),
                            [&] { return make_number_inlet(x, n, InletKind::Int); });
}

void* mxpd_floatin(void* x, short n) {
    return no_exception_out("floatin", static_cast<void*>(nullptr),
                            [&] { return make_number_inlet(x, n, InletKind::Float); });
}

// dispatch sets current_inlet to 0 for the left inlet, proxies to their own index and box_prologue
// to a signal inlet's number; without an object the answer is 0.
long mxpd_proxy_getinlet(mxpd_object* x) {
    mx_host_object* h = host_of(x);
    return h ? h->current_inlet : 0;
}

void mxpd_z_dsp_setup(t_pxobject* x, long nsignals) {
    no_exception_out("z_dsp_setup", [&] { dsp_setup(x, nsignals); });
}

void mxpd_z_dsp_free(void*) {
    // Pd takes an object out of the signal chain itself before freeing it.
}

float mxpd_sys_getsr(void) {
    return static_cast<float>(sys_getsr());
}

// The words are taken only while a 32-bit "dsp" method runs (g_building32); at any other time the
// call is reported and nothing is added.
void mxpd_dsp_add(mxpd_perfroutine f, int n, ...) {
    va_list words;
    va_start(words, n);
    no_exception_out("dsp_add", [&] {
        if (!add_perform32(f, n, words))
            pd_error(nullptr, "dsp_add: not building a 32-bit signal chain");
    });
    va_end(words);
}

// Called by each module's Pd set-up function after the external's entry.
void mxpd_setup_done(const char* class_name, int status) {
    // Status zero with no class of that name in the "box" name space means the set-up never
    // registered the class the module is named for.
    if (status != 0)
        pd_error(nullptr, "%s: set-up failed (status %d)", class_name, status);
    else if (!find_class(class_name))
        pd_error(nullptr, "%s: set-up made no class of that name", class_name);
}

} // extern "C"
