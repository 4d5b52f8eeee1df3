// The bridge's objects: a Pd class per external class, the Pd object (Box)
// of each external object with its inlets and outlets, and the messages Pd
// delivers to it, converted and dispatched by the shared object model.
#include "pd_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

// Pd's atoms take part in the shared conversions (arguments.h) as they are:
// every Pd number is a float; anything but a number counts as a symbol.
static bool atom_is_symbol(const t_atom& a) {
    return a.a_type != A_FLOAT;
}
static t_atom_long atom_long_value(const t_atom& a) {
    return mx_typed::truncate_to_long(static_cast<double>(a.a_w.w_float));
}
static double atom_float_value(const t_atom& a) {
    return static_cast<double>(a.a_w.w_float);
}
static mxpd_symbol* atom_symbol_value(const t_atom& a) {
    return mxpd_gensym(a.a_type == A_SYMBOL ? a.a_w.w_symbol->s_name : "");
}
static std::string atom_error_text(const t_atom& a) {
    if (atom_is_symbol(a)) return std::string("\"") + atom_symbol_value(a)->s_name + "\"";
    char text[64];
    std::snprintf(text, sizeof text, "%g", atom_float_value(a));
    return text;
}
static mxpd_atom to_host_atom(const t_atom& a) {
    mxpd_atom out{};
    if (atom_is_symbol(a)) {
        out.a_type = A_SYM;
        out.a_w.w_sym = atom_symbol_value(a);
    } else {
        out.a_type = MXPD_A_FLOAT;
        out.a_w.w_float = atom_float_value(a);
    }
    return out;
}

namespace mxpd {
namespace {

// Classes by name, as registered in the "box" name space, and every class
// made (a class that is never registered is still the external's to use).
std::map<std::string, mxpd_class*>& box_classes() {
    static std::map<std::string, mxpd_class*> classes;
    return classes;
}

t_class* g_proxy_class = nullptr;

const char* class_name(const mx_host_object* h) {
    return h && h->cls ? h->cls->name.c_str() : "?";
}

template <class A>
bool call_with(mx_host_object* h, const MethodEntry& entry, std::span<const A> atoms) {
    std::string why;
    if (mx::model::call_method(entry, h->record, atoms, why)) return true;
    report_error(h, why);
    return false;
}

// A message at the left inlet (or at a signal inlet, which Pd lets through
// only as a number).
void dispatch(mx_host_object* h, long inlet, t_symbol* selector, std::span<const t_atom> atoms) {
    if (!h || !h->constructed) return;
    h->current_inlet = inlet;
    const MethodEntry* entry = h->cls->message_method(mxpd_gensym(selector->s_name));
    if (!entry) {
        report_error(h, std::string("no method for \"") + selector->s_name + "\"");
        return;
    }
    call_with(h, *entry, atoms);
}

// A number at an intin/floatin inlet: "inN" or "ftN".
void dispatch_number_inlet(mx_host_object* h, long inlet, t_float value) {
    if (!h || !h->constructed) return;
    std::string why;
    const MethodEntry* entry = mx::model::number_inlet_method(*h->cls, h->inlets, inlet, why);
    if (!entry) {
        report_error(h, why);
        return;
    }
    t_atom a;
    SETFLOAT(&a, value);
    call_with(h, *entry, std::span<const t_atom>(&a, 1));
}

std::span<const t_atom> atoms_of(int argc, const t_atom* argv) {
    return {argv, argc > 0 ? static_cast<std::size_t>(argc) : 0};
}

// ---- the Pd classes' methods ----

void box_bang(Box* b) {
    dispatch(b->host, 0, &s_bang, {});
}

void box_float(Box* b, t_floatarg f) {
    t_atom a;
    SETFLOAT(&a, f);
    dispatch(b->host, 0, &s_float, {&a, 1});
}

void box_symbol(Box* b, t_symbol* s) {
    t_atom a;
    SETSYMBOL(&a, s);
    dispatch(b->host, 0, &s_symbol, {&a, 1});
}

void box_list(Box* b, t_symbol*, int argc, t_atom* argv) {
    if (argc == 0) return box_bang(b);
    if (argc == 1 && argv[0].a_type == A_FLOAT) return box_float(b, argv[0].a_w.w_float);
    if (argc == 1 && argv[0].a_type == A_SYMBOL) return box_symbol(b, argv[0].a_w.w_symbol);
    dispatch(b->host, 0, &s_list, atoms_of(argc, argv));
}

void box_anything(Box* b, t_symbol* s, int argc, t_atom* argv) {
    dispatch(b->host, 0, s, atoms_of(argc, argv));
}

void proxy_number(Proxy* p, t_floatarg f) {
    dispatch_number_inlet(p->host, p->inlet, f);
}

void proxy_anything(Proxy* p, t_symbol* s, int argc, t_atom* argv) {
    const bool number_selector = s == &s_float || s == gensym("int") || s == &s_list;
    if (number_selector && argc == 1 && argv[0].a_type == A_FLOAT)
        return proxy_number(p, argv[0].a_w.w_float);
    std::string text = s->s_name;
    for (int i = 0; i < argc; ++i) {
        char word[MAXPDSTRING];
        atom_string(&argv[i], word, sizeof word);
        text += std::string(" ") + word;
    }
    report_error(p->host, mx::model::numbers_only(p->inlet, text));
}

void proxy_bang(Proxy* p) {
    proxy_anything(p, &s_bang, 0, nullptr);
}

void proxy_list(Proxy* p, t_symbol*, int argc, t_atom* argv) {
    proxy_anything(p, &s_list, argc, argv);
}

// Without it Pd hands "symbol x" to the list method, which would name it "list x".
void proxy_symbol(Proxy* p, t_symbol* s) {
    t_atom a;
    SETSYMBOL(&a, s);
    proxy_anything(p, &s_symbol, 1, &a);
}

void make_proxy_class() {
    if (g_proxy_class) return;
    g_proxy_class = class_new(gensym("mx inlet"), nullptr, nullptr, sizeof(Proxy),
                              CLASS_PD | CLASS_NOINLET, A_NULL);
    class_addbang(g_proxy_class, proxy_bang);
    class_addfloat(g_proxy_class, proxy_number);
    class_addlist(g_proxy_class, proxy_list);
    class_addsymbol(g_proxy_class, proxy_symbol);
    class_addanything(g_proxy_class, proxy_anything);
}

// ---- construction ----

void release(mx_host_object* h) {
    for (Proxy* p : h->proxies)
        pd_free(&p->pd);
    std::free(h->record);
    delete h;
}

// Makes the Pd inlets and outlets the constructor asked for.
void finish_construction(mx_host_object* h) {
    mxpd_class* c = h->cls;
    Box* b = h->box;
    if (!c->float_ready) {
        // The first object decides whether the class's left inlet takes
        // signals; numbers there reach the float method either way. (Pd warns
        // when a signal inlet replaces a float method, so it comes first.)
        if (h->signal_inlets > 0) {
            class_domainsignalin(c->pd, static_cast<int>(offsetof(Box, main_signal_value)));
            c->main_signal_inlet = true;
        }
        class_addfloat(c->pd, box_float);
        c->float_ready = true;
    }
    for (std::size_t i = 1; i < h->inlets.size(); ++i) {
        if (h->inlets[i] == InletKind::Signal) {
            signalinlet_new(&b->ob, no_value());
            continue;
        }
        auto* p = reinterpret_cast<Proxy*>(pd_new(g_proxy_class));
        p->host = h;
        p->inlet = static_cast<long>(i);
        h->proxies.push_back(p);
        inlet_new(&b->ob, &p->pd, nullptr, nullptr);
    }
    for (auto& out : h->outlets)
        out->pd = outlet_new(&b->ob, out->signal ? &s_signal : nullptr);
}

// The class a box names. Pd hands over the name as typed, with any folder
// prefix ("mx/duvane~" for a module found in a folder "mx" of the search
// path); the class is registered under its own name.
mxpd_class* class_of_box(const t_symbol* typed) {
    const char* name = typed->s_name;
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    return find_class(name);
}

void* box_new(t_symbol* s, int argc, t_atom* argv) {
    mxpd_class* c = class_of_box(s);
    if (!c) {
        pd_error(nullptr, "%s: no class of that name in its module", s->s_name);
        return nullptr;
    }
    mx_host_object* h = nullptr;
    std::string why;
    const mx::model::Constructed result =
        mx::model::construct_object(*c, atoms_of(argc, argv), h, why);
    if (result != mx::model::Constructed::Made) {
        if (h) pd_free(&h->box->ob.ob_pd);
        if (result == mx::model::Constructed::NotConverted)
            pd_error(nullptr, "%s", why.c_str());
        else if (result == mx::model::Constructed::NotItsOwnRecord)
            pd_error(nullptr, "%s: the constructor returned a record it did not allocate",
                     c->name.c_str());
        return nullptr;
    }
    finish_construction(h);
    h->constructed = true;
    return h->box;
}

void box_free(Box* b) {
    mx_host_object* h = b->host;
    if (!h) return;
    if (h->constructed && h->cls->mfree)
        reinterpret_cast<void (*)(void*)>(h->cls->mfree)(h->record);
    b->host = nullptr;
    release(h);
}

} // namespace

mx_host_object* host_of(const void* record) {
    return record ? static_cast<const mxpd_object*>(record)->o_host : nullptr;
}

void report_error(const mx_host_object* h, const std::string& text) {
    pd_error(h ? static_cast<const void*>(h->box) : nullptr, "%s: %s", class_name(h), text.c_str());
}

bool call_method(mx_host_object* h, const MethodEntry& entry, std::span<const mxpd_atom> atoms) {
    return call_with(h, entry, atoms);
}

mxpd_class* find_class(const char* name) {
    auto found = box_classes().find(name);
    return found == box_classes().end() ? nullptr : found->second;
}

bool make_pd_class(mxpd_class* c) {
    make_proxy_class();
    c->pd = class_new(
        gensym(c->name.c_str()), reinterpret_cast<t_newmethod>(reinterpret_cast<t_method>(box_new)),
        reinterpret_cast<t_method>(box_free), sizeof(Box), CLASS_DEFAULT, A_GIMME, A_NULL);
    if (!c->pd) return false;
    class_addbang(c->pd, box_bang);
    // The float method comes with the first object (finish_construction),
    // once it is known whether the left inlet takes signals.
    class_addsymbol(c->pd, box_symbol);
    class_addlist(c->pd, box_list);
    class_addanything(c->pd, box_anything);
    if (c->is_signal)
        class_addmethod(c->pd, reinterpret_cast<t_method>(box_dsp), gensym("dsp"), A_CANT, A_NULL);
    box_classes()[c->name] = c;
    return true;
}

mx_host_object* allocate(mxpd_class* c) {
    mx_host_object* h = mx::model::allocate_object<mx_host_object>(c, c->size);
    if (!h) return nullptr;
    auto* b = reinterpret_cast<Box*>(pd_new(c->pd));
    b->host = h;
    b->main_signal_value = 0;
    h->box = b;
    h->cls = c;
    h->canvas = canvas_getcurrent();
    init_chain(h);
    mx::model::hand_over_allocated(h);
    return h;
}

OutletRecord* make_outlet(void* x, bool signal) {
    mx_host_object* h = host_of(x);
    if (!h) {
        mx::model::report_misuse("outlet_new: no object; no outlet made");
        return nullptr;
    }
    auto out = std::make_unique<OutletRecord>();
    out->signal = signal;
    return mx::model::add_outlet(h->outlets, std::move(out));
}

void* make_number_inlet(void* x, short n, InletKind kind) {
    mx_host_object* h = host_of(x);
    if (!h) {
        mx::model::report_misuse(std::string(kind == InletKind::Int ? "intin" : "floatin") +
                                 ": no object; no inlet made");
        return nullptr;
    }
    std::string why;
    InletKind* inlet = mx::model::add_number_inlet(h->inlets, n, kind, !h->constructed, why);
    if (!inlet) report_error(h, why);
    return inlet;
}

} // namespace mxpd

// The shared object model's refusals go to Pd's console as errors.
void mx::model::report_misuse(const std::string& text) {
    pd_error(nullptr, "%s", text.c_str());
}
