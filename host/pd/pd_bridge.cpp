// The Pd bridge: the host operations of max_api.h implemented on Pd's API, so
// that an external runs unchanged inside Pure Data. Each external's Pd module
// links its own copy. This is the one file that includes Pd's headers;
// bridge_calls.cpp holds the host's half that needs nothing of Pd.
//
// How the host's model maps onto Pd:
// - An object is a Pd object (Box) holding a pointer to the host's
//   bookkeeping (mx_object_record), which owns the external's record.
// - Inlets and outlets are collected while the constructor runs and made in
//   Pd afterwards: Pd places them in creation order, the host by inlet number
//   and with each new outlet left of the earlier ones.
// - Messages are converted as the host converts (Pd numbers are floats) and
//   dispatched to the external's methods by selector.
// - The left signal inlet is Pd's main signal inlet. Further signal inlets
//   are Pd signal inlets; Pd keeps a number sent to one of them as the
//   inlet's value, which the bridge reads at the start of every block and
//   hands to the "float" method, as the host does at once.
// - "dsp" runs the external's 32-bit "dsp" method on Pd's signal vectors; an
//   external with only "dsp64" runs its 64-bit perform routines on buffers
//   of doubles, converted at the edges of every block.
#include "bridge_calls.h"
#include "max_api.h"
#include "mx_pd_unnames.h"

#include <m_pd.h>
extern "C" {
#include <m_imp.h>
}
#include <g_canvas.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<mxpd_int, t_int>, "a chain word is the same integer in both hosts");
static_assert(std::is_same_v<mxpd_sample, t_sample>, "Pd's samples are 32-bit floats");

struct mx_object_record;

using mxpd::Args;
using mxpd::MethodEntry;

struct mxpd_class {
    std::string name;
    method mnew = nullptr;
    method mfree = nullptr;
    long size = 0;
    std::vector<int> new_types;
    std::vector<MethodEntry> methods; // in the order they were added
    bool is_signal = false;
    bool main_signal_inlet = false; // Pd's left inlet takes signals
    bool float_ready = false;       // the Pd class has its float method
    t_class* pd = nullptr;

    const MethodEntry* find(mxpd_symbol* selector) const {
        for (const MethodEntry& m : methods)
            if (m.selector == selector) return &m;
        return nullptr;
    }
};

namespace {

enum class InletKind { Missing, Left, Signal, Int, Float };

struct OutletRecord {
    bool signal = false;
    t_outlet* pd = nullptr; // made once the constructor has returned
};

// A Pd object that receives the messages of one number inlet.
struct Proxy {
    t_pd pd;
    mx_object_record* host;
    long inlet;
};

// The Pd object of an external.
struct Box {
    t_object ob;
    t_float main_signal_value; // Pd's value of an unconnected left signal inlet: stays 0
    mx_object_record* host;
};

struct Step64 {
    t_perfroutine64 perform = nullptr;
    mxpd_object* x = nullptr;
    long flags = 0;
    void* user = nullptr;
};

// A signal inlet past the left one: Pd's value for it and the inlet number.
struct ValueInlet {
    t_float* value = nullptr;
    long inlet = 0;
};

} // namespace

struct mx_object_record {
    Box* box = nullptr;
    mxpd_class* cls = nullptr;
    mxpd_object* record = nullptr;
    bool constructed = false;
    t_glist* canvas = nullptr; // the canvas whose cords reach this object
    std::vector<InletKind> inlets{InletKind::Left};
    std::vector<Proxy*> proxies;
    std::vector<std::unique_ptr<OutletRecord>> outlets; // left to right
    long current_inlet = 0;
    long signal_inlets = 0;

    // Signal chain state, set up by the "dsp" method.
    mxpd_object chain{}; // the chain object handed to "dsp64"
    std::vector<ValueInlet> value_inlets;
    const MethodEntry* value_method = nullptr; // takes numbers sent to signal inlets
    std::vector<t_sample*> silent;             // Pd's vectors of unconnected signal inlets
    long n = 0;
    std::vector<double> buffers64;
    std::vector<double*> ins64, outs64;
    std::vector<t_sample*> pd_ins, pd_outs; // null input: unconnected, reads zeros
    std::vector<Step64> steps;
};

namespace {

// ---- symbols and the class registry ----

std::map<std::string, mxpd_class*>& box_classes() {
    static std::map<std::string, mxpd_class*> classes;
    return classes;
}

std::vector<std::unique_ptr<mxpd_class>>& all_classes() {
    static std::vector<std::unique_ptr<mxpd_class>> classes;
    return classes;
}

// Marks the chain object that "dsp64" receives.
mxpd_class g_chain_class;

t_class* g_proxy_class = nullptr;

// The object whose constructor is running, set by object_alloc.
mx_object_record* g_last_allocated = nullptr;
// The object whose "dsp" or "dsp64" method is running.
mx_object_record* g_building32 = nullptr;
mx_object_record* g_building64 = nullptr;
bool g_added32 = false;

// Pd keeps a number sent to a signal inlet as the inlet's value. This
// value (a quiet NaN with a payload of its own) means "nothing new".
constexpr std::uint32_t no_value_bits = 0x7fc0a11du;

t_float no_value() {
    t_float f;
    std::memcpy(&f, &no_value_bits, sizeof f);
    return f;
}

bool is_no_value(t_float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == no_value_bits;
}

mx_object_record* host_of(const void* record) {
    return record ? static_cast<const mxpd_object*>(record)->o_host : nullptr;
}

const char* class_name(const mx_object_record* h) {
    return h && h->cls ? h->cls->name.c_str() : "?";
}

void report_error(const mx_object_record* h, const std::string& text) {
    pd_error(h ? static_cast<const void*>(h->box) : nullptr, "%s: %s", class_name(h), text.c_str());
}

bool call_method(mx_object_record* h, const MethodEntry& entry, std::span<const mxpd_atom> atoms) {
    if (entry.gimme()) {
        // The method may write into the atoms: it gets a copy (on the stack
        // for up to 64, so that a call from a block allocates nothing).
        mxpd_atom fixed[64];
        std::vector<mxpd_atom> more;
        mxpd_atom* argv = fixed;
        if (atoms.size() > std::size(fixed)) {
            more.resize(atoms.size());
            argv = more.data();
        }
        std::copy(atoms.begin(), atoms.end(), argv);
        reinterpret_cast<void (*)(void*, mxpd_symbol*, long, mxpd_atom*)>(entry.fn)(
            h->record, entry.selector, static_cast<long>(atoms.size()), argv);
        return true;
    }
    Args args;
    std::string why;
    if (!mxpd::convert_args(entry.types, atoms, args, why)) {
        report_error(h, std::string("\"") + entry.selector->s_name + "\": " + why);
        return false;
    }
    mxpd::call_typed_method(entry.fn, h->record, args);
    return true;
}

// The method a number takes: its own, else the other number method.
const MethodEntry* number_method(const mxpd_class* c, bool is_float) {
    const MethodEntry* own = c->find(mxpd_gensym(is_float ? "float" : "int"));
    if (own && !own->host_only()) return own;
    const MethodEntry* other = c->find(mxpd_gensym(is_float ? "int" : "float"));
    if (other && !other->host_only()) return other;
    return nullptr;
}

// A message at the left inlet (or at a signal inlet, which Pd lets through
// only as a number).
void dispatch(mx_object_record* h, long inlet, const char* selector,
              std::span<const mxpd_atom> atoms) {
    if (!h || !h->constructed) return;
    h->current_inlet = inlet;
    const bool is_number = std::strcmp(selector, "int") == 0 || std::strcmp(selector, "float") == 0;
    const MethodEntry* entry = h->cls->find(mxpd_gensym(selector));
    if ((!entry || entry->host_only()) && is_number)
        entry = number_method(h->cls, std::strcmp(selector, "float") == 0);
    if (!entry || entry->host_only()) {
        report_error(h, std::string("no method for \"") + selector + "\"");
        return;
    }
    call_method(h, *entry, atoms);
}

// A number at an intin/floatin inlet: "inN" or "ftN".
void dispatch_number_inlet(mx_object_record* h, long inlet, double value) {
    if (!h || !h->constructed) return;
    const InletKind kind = h->inlets[static_cast<std::size_t>(inlet)];
    if (kind != InletKind::Int && kind != InletKind::Float) {
        report_error(h, "no inlet " + std::to_string(inlet));
        return;
    }
    const std::string name = (kind == InletKind::Float ? "ft" : "in") + std::to_string(inlet);
    const MethodEntry* entry = h->cls->find(mxpd_gensym(name.c_str()));
    if (!entry || entry->host_only()) {
        report_error(h, "no method for \"" + name + "\"");
        return;
    }
    mxpd_atom a{};
    a.a_type = MXPD_A_FLOAT;
    a.a_w.w_float = value;
    call_method(h, *entry, {&a, 1});
}

// Pd's atoms as the host's: numbers stay floats (Pd has no other number).
// Up to 64 atoms convert without touching the heap.
struct HostAtoms {
    mxpd_atom fixed[64];
    std::vector<mxpd_atom> more;
    std::span<const mxpd_atom> atoms;

    HostAtoms(int argc, const t_atom* argv) {
        const std::size_t n = argc > 0 ? static_cast<std::size_t>(argc) : 0;
        mxpd_atom* out = fixed;
        if (n > std::size(fixed)) {
            more.resize(n);
            out = more.data();
        }
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = {};
            if (argv[i].a_type == A_FLOAT) {
                out[i].a_type = MXPD_A_FLOAT;
                out[i].a_w.w_float = static_cast<double>(argv[i].a_w.w_float);
            } else {
                out[i].a_type = A_SYM;
                out[i].a_w.w_sym =
                    mxpd_gensym(argv[i].a_type == A_SYMBOL ? argv[i].a_w.w_symbol->s_name : "");
            }
        }
        atoms = {out, n};
    }
};

// ---- the Pd classes' methods ----

void box_bang(Box* b) {
    dispatch(b->host, 0, "bang", {});
}

void box_float(Box* b, t_floatarg f) {
    const t_atom a{A_FLOAT, {f}};
    HostAtoms atoms(1, &a);
    dispatch(b->host, 0, "float", atoms.atoms);
}

void box_symbol(Box* b, t_symbol* s) {
    t_atom a;
    SETSYMBOL(&a, s);
    HostAtoms atoms(1, &a);
    dispatch(b->host, 0, "symbol", atoms.atoms);
}

void box_list(Box* b, t_symbol*, int argc, t_atom* argv) {
    if (argc == 0) return box_bang(b);
    if (argc == 1 && argv[0].a_type == A_FLOAT) return box_float(b, argv[0].a_w.w_float);
    if (argc == 1 && argv[0].a_type == A_SYMBOL) return box_symbol(b, argv[0].a_w.w_symbol);
    HostAtoms atoms(argc, argv);
    dispatch(b->host, 0, "list", atoms.atoms);
}

void box_anything(Box* b, t_symbol* s, int argc, t_atom* argv) {
    HostAtoms atoms(argc, argv);
    dispatch(b->host, 0, s->s_name, atoms.atoms);
}

void proxy_number(Proxy* p, t_floatarg f) {
    dispatch_number_inlet(p->host, p->inlet, static_cast<double>(f));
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
    report_error(p->host,
                 "inlet " + std::to_string(p->inlet) + " takes only numbers, not \"" + text + "\"");
}

void proxy_bang(Proxy* p) {
    proxy_anything(p, &s_bang, 0, nullptr);
}

void proxy_list(Proxy* p, t_symbol*, int argc, t_atom* argv) {
    proxy_anything(p, &s_list, argc, argv);
}

// ---- construction ----

void release(mx_object_record* h) {
    for (Proxy* p : h->proxies)
        pd_free(&p->pd);
    std::free(h->record);
    delete h;
}

// Makes the Pd inlets and outlets the constructor asked for.
void finish_construction(mx_object_record* h) {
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

void* box_new(t_symbol* s, int argc, t_atom* argv) {
    auto found = box_classes().find(s->s_name);
    if (found == box_classes().end()) return nullptr;
    mxpd_class* c = found->second;
    HostAtoms atoms(argc, argv);
    g_last_allocated = nullptr;
    void* record = nullptr;
    if (!c->new_types.empty() && c->new_types[0] == MXPD_A_GIMME) {
        std::vector<mxpd_atom> copy(atoms.atoms.begin(), atoms.atoms.end());
        record = reinterpret_cast<void* (*)(mxpd_symbol*, long, mxpd_atom*)>(c->mnew)(
            mxpd_gensym(c->name.c_str()), static_cast<long>(copy.size()), copy.data());
    } else {
        Args args;
        std::string why;
        if (!mxpd::convert_args(c->new_types, atoms.atoms, args, why)) {
            pd_error(nullptr, "%s: creation %s", c->name.c_str(), why.c_str());
            return nullptr;
        }
        record = mxpd::call_typed_constructor(c->mnew, args);
    }
    mx_object_record* h = g_last_allocated;
    g_last_allocated = nullptr;
    if (!record || !h || h->record != record) {
        if (h) pd_free(&h->box->ob.ob_pd);
        if (record && (!h || h->record != record))
            pd_error(nullptr, "%s: the constructor returned a record it did not allocate",
                     c->name.c_str());
        return nullptr;
    }
    finish_construction(h);
    h->constructed = true;
    return h->box;
}

void box_free(Box* b) {
    mx_object_record* h = b->host;
    if (!h) return;
    if (h->constructed && h->cls->mfree)
        reinterpret_cast<void (*)(void*)>(h->cls->mfree)(h->record);
    b->host = nullptr;
    release(h);
}

// ---- signals ----

// How many signal cords reach each inlet, counted in the object's canvas.
std::vector<short> connection_counts(const mx_object_record* h) {
    std::vector<short> counts(h->inlets.size(), 0);
    if (!h->canvas) return counts;
    for (t_gobj* g = h->canvas->gl_list; g; g = g->g_next) {
        t_object* src = pd_checkobject(&g->g_pd);
        if (!src) continue;
        for (int out = 0, n_out = obj_noutlets(src); out < n_out; ++out) {
            if (!obj_issignaloutlet(src, out)) continue;
            t_outlet* outlet = nullptr;
            t_outconnect* next = obj_starttraverseoutlet(src, &outlet, out);
            while (next) {
                t_object* dst = nullptr;
                t_inlet* inlet = nullptr;
                int which = 0;
                next = obj_nexttraverseoutlet(next, &dst, &inlet, &which);
                if (dst == &h->box->ob && which >= 0 &&
                    static_cast<std::size_t>(which) < counts.size())
                    ++counts[static_cast<std::size_t>(which)];
            }
        }
    }
    return counts;
}

// Runs first in every block: numbers sent to signal inlets since the last
// block reach the object, and the silent inputs are zero again.
t_int* box_prologue(t_int* w) {
    auto* h = reinterpret_cast<mx_object_record*>(w[1]);
    for (const ValueInlet& v : h->value_inlets) {
        const t_float value = *v.value;
        if (is_no_value(value)) continue;
        *v.value = no_value();
        if (!h->value_method) continue;
        mxpd_atom a{};
        a.a_type = MXPD_A_FLOAT;
        a.a_w.w_float = static_cast<double>(value);
        h->current_inlet = v.inlet;
        call_method(h, *h->value_method, {&a, 1});
    }
    for (t_sample* v : h->silent)
        std::fill(v, v + h->n, t_sample(0));
    return w + 2;
}

// Runs the object's 64-bit perform routines on its double buffers.
t_int* box_perform64(t_int* w) {
    auto* h = reinterpret_cast<mx_object_record*>(w[1]);
    const std::size_t n = static_cast<std::size_t>(h->n);
    for (std::size_t i = 0; i < h->ins64.size(); ++i) {
        double* in = h->ins64[i];
        if (const t_sample* from = h->pd_ins[i])
            for (std::size_t k = 0; k < n; ++k)
                in[k] = static_cast<double>(from[k]);
        else
            std::fill(in, in + n, 0.0);
    }
    for (const Step64& s : h->steps)
        s.perform(s.x, &h->chain, h->ins64.data(), static_cast<long>(h->ins64.size()),
                  h->outs64.data(), static_cast<long>(h->outs64.size()), h->n, s.flags, s.user);
    for (std::size_t o = 0; o < h->outs64.size(); ++o) {
        const double* from = h->outs64[o];
        t_sample* out = h->pd_outs[o];
        for (std::size_t k = 0; k < n; ++k)
            out[k] = static_cast<t_sample>(from[k]);
    }
    return w + 2;
}

void box_dsp(Box* b, t_signal** sp) {
    mx_object_record* h = b->host;
    if (!h || !h->constructed) return;
    const int pd_ins = obj_nsiginlets(&b->ob);
    const int pd_outs = obj_nsigoutlets(&b->ob);
    const long n = pd_ins + pd_outs > 0 ? sp[0]->s_n : sys_getblksize();
    const double sr = pd_ins + pd_outs > 0 ? static_cast<double>(sp[0]->s_sr) : sys_getsr();
    const std::size_t n_in = static_cast<std::size_t>(h->signal_inlets);
    const int skipped = pd_ins - static_cast<int>(n_in); // a signal inlet the object lacks
    if (skipped < 0) {
        report_error(h, "Pd has fewer signal inlets than the object");
        return;
    }
    std::vector<short> counts = connection_counts(h);
    if (skipped > 0 && counts[0] > 0)
        report_error(h, "inlet 0 takes no signal; the cord is ignored");

    // The object's input vectors are Pd's. Where no cord arrives, Pd fills
    // the vector with the inlet's value, which the bridge keeps for itself:
    // the prologue makes it silent again, before anything reads it.
    h->n = n;
    h->silent.clear();
    std::vector<t_sample*> ins(n_in);
    for (std::size_t i = 0; i < n_in; ++i) {
        ins[i] = sp[static_cast<std::size_t>(skipped) + i]->s_vec;
        if (counts[i] == 0) h->silent.push_back(ins[i]);
    }
    std::vector<t_sample*> outs(static_cast<std::size_t>(pd_outs));
    for (std::size_t o = 0; o < outs.size(); ++o)
        outs[o] = sp[static_cast<std::size_t>(pd_ins) + o]->s_vec;

    h->value_inlets.clear();
    for (std::size_t i = 1; i < n_in; ++i)
        if (t_float* v = obj_findsignalscalar(&b->ob, static_cast<int>(i)))
            h->value_inlets.push_back({v, static_cast<long>(i)});
    h->value_method = number_method(h->cls, true);
    dsp_add(box_prologue, 1, h);

    const MethodEntry* dsp32 = h->cls->find(mxpd_gensym("dsp"));
    const MethodEntry* dsp64 = h->cls->find(mxpd_gensym("dsp64"));
    bool added = false;
    if (dsp32 && dsp32->host_only()) {
        std::vector<mxpd_signal> signals;
        for (t_sample* v : ins)
            signals.push_back({n, v, static_cast<float>(sr)});
        for (t_sample* v : outs)
            signals.push_back({n, v, static_cast<float>(sr)});
        std::vector<mxpd_signal*> pointers;
        for (auto& s : signals)
            pointers.push_back(&s);
        pointers.push_back(nullptr);
        g_building32 = h;
        g_added32 = false;
        reinterpret_cast<void (*)(void*, mxpd_signal**, short*)>(dsp32->fn)(
            h->record, pointers.data(), counts.data());
        g_building32 = nullptr;
        added = g_added32;
    } else if (dsp64 && dsp64->host_only()) {
        const std::size_t size = static_cast<std::size_t>(n);
        h->buffers64.assign((n_in + outs.size()) * size, 0.0);
        h->ins64.clear();
        h->outs64.clear();
        h->pd_ins.clear();
        for (std::size_t i = 0; i < n_in; ++i) {
            h->ins64.push_back(h->buffers64.data() + i * size);
            h->pd_ins.push_back(counts[i] > 0 ? ins[i] : nullptr);
        }
        for (std::size_t o = 0; o < outs.size(); ++o)
            h->outs64.push_back(h->buffers64.data() + (n_in + o) * size);
        h->pd_outs = outs;
        h->steps.clear();
        g_building64 = h;
        reinterpret_cast<void (*)(void*, mxpd_object*, short*, double, long, long)>(dsp64->fn)(
            h->record, &h->chain, counts.data(), sr, n, 0);
        g_building64 = nullptr;
        if (!h->steps.empty()) {
            dsp_add(box_perform64, 1, h);
            added = true;
        }
    } else {
        report_error(h, "no method for the signal chain (\"dsp\" or \"dsp64\"); its outlets are "
                        "silent");
    }
    // An object that adds no perform routine leaves its outlets silent.
    if (!added)
        for (t_sample* v : outs)
            dsp_add_zero(v, static_cast<int>(n));
}

// The chain object's one method, as "dsp64" reaches it.
void chain_dsp_add64(mxpd_object* chain, mxpd_object* x, t_perfroutine64 f, long flags,
                     void* user) {
    mx_object_record* h = chain ? chain->o_host : nullptr;
    if (!h || h != g_building64 || host_of(x) != h || !f) {
        report_error(h, "dsp_add64: no perform routine, or not this object's chain");
        return;
    }
    h->steps.push_back({f, x, flags, user});
}

bool is_chain(const mxpd_object* x) {
    return x && x->o_class == &g_chain_class;
}

void make_proxy_class() {
    if (g_proxy_class) return;
    g_proxy_class = class_new(gensym("mx inlet"), nullptr, nullptr, sizeof(Proxy),
                              CLASS_PD | CLASS_NOINLET, A_NULL);
    class_addbang(g_proxy_class, proxy_bang);
    class_addfloat(g_proxy_class, proxy_number);
    class_addlist(g_proxy_class, proxy_list);
    class_addanything(g_proxy_class, proxy_anything);
}

OutletRecord* make_outlet(void* x, bool signal) {
    mx_object_record* h = host_of(x);
    if (!h) return nullptr;
    auto out = std::make_unique<OutletRecord>();
    out->signal = signal;
    OutletRecord* handle = out.get();
    // Each new outlet is placed left of those made before.
    h->outlets.insert(h->outlets.begin(), std::move(out));
    return handle;
}

void* make_number_inlet(void* x, short n, InletKind kind) {
    mx_object_record* h = host_of(x);
    if (!h || n < 1 || h->constructed) return nullptr;
    const std::size_t i = static_cast<std::size_t>(n);
    if (h->inlets.size() <= i) h->inlets.resize(i + 1, InletKind::Missing);
    h->inlets[i] = kind;
    return &h->inlets[i];
}

} // namespace

// ---- the host operations ----

extern "C" {

mxpd_class* mxpd_class_new(const char* name, method mnew, method mfree, long size, method, int type,
                           ...) {
    auto c = std::make_unique<mxpd_class>();
    c->name = name ? name : "";
    c->mnew = mnew;
    c->mfree = mfree;
    c->size = size < static_cast<long>(sizeof(mxpd_object)) ? static_cast<long>(sizeof(mxpd_object))
                                                            : size;
    va_list args;
    va_start(args, type);
    for (int code = type; code != A_NOTHING && c->new_types.size() < 16; code = va_arg(args, int))
        c->new_types.push_back(code);
    va_end(args);
    if (!mxpd::valid_type_list(c->new_types) ||
        (!c->new_types.empty() && c->new_types[0] == MXPD_A_CANT)) {
        pd_error(nullptr, "%s: class_new: unsupported argument types", c->name.c_str());
        return nullptr;
    }
    all_classes().push_back(std::move(c));
    return all_classes().back().get();
}

t_max_err mxpd_class_addmethod(mxpd_class* c, method m, const char* name, ...) {
    if (!c || !m || !name) return MAX_ERR_GENERIC;
    std::vector<int> types;
    va_list args;
    va_start(args, name);
    for (int code = va_arg(args, int); code != A_NOTHING && types.size() < 16;
         code = va_arg(args, int))
        types.push_back(code);
    va_end(args);
    if (!mxpd::valid_type_list(types)) {
        pd_error(nullptr, "%s: class_addmethod \"%s\": unsupported argument types", c->name.c_str(),
                 name);
        return MAX_ERR_GENERIC;
    }
    mxpd_symbol* selector = mxpd_gensym(name);
    for (MethodEntry& e : c->methods)
        if (e.selector == selector) {
            e.fn = m;
            e.types = std::move(types);
            return MAX_ERR_NONE;
        }
    c->methods.push_back({selector, m, std::move(types)});
    return MAX_ERR_NONE;
}

// Registering a class in the box name space makes its Pd class.
t_max_err mxpd_class_register(mxpd_symbol* name_space, mxpd_class* c) {
    if (!c || name_space != mxpd_gensym("box") || c->pd) return MAX_ERR_GENERIC;
    make_proxy_class();
    c->pd = class_new(
        gensym(c->name.c_str()), reinterpret_cast<t_newmethod>(reinterpret_cast<t_method>(box_new)),
        reinterpret_cast<t_method>(box_free), sizeof(Box), CLASS_DEFAULT, A_GIMME, A_NULL);
    if (!c->pd) return MAX_ERR_GENERIC;
    class_addbang(c->pd, box_bang);
    // The float method comes with the first object (finish_construction),
    // once it is known whether the left inlet takes signals.
    class_addsymbol(c->pd, box_symbol);
    class_addlist(c->pd, box_list);
    class_addanything(c->pd, box_anything);
    if (c->is_signal)
        class_addmethod(c->pd, reinterpret_cast<t_method>(box_dsp), gensym("dsp"), A_CANT, A_NULL);
    box_classes()[c->name] = c;
    return MAX_ERR_NONE;
}

void mxpd_class_dspinit(mxpd_class* c) {
    if (c) c->is_signal = true;
}

void* mxpd_object_alloc(mxpd_class* c) {
    if (!c || !c->pd) return nullptr;
    void* memory = std::calloc(1, static_cast<std::size_t>(c->size));
    if (!memory) return nullptr;
    auto* h = new (std::nothrow) mx_object_record;
    if (!h) {
        std::free(memory);
        return nullptr;
    }
    auto* b = reinterpret_cast<Box*>(pd_new(c->pd));
    b->host = h;
    b->main_signal_value = 0;
    h->box = b;
    h->cls = c;
    h->canvas = canvas_getcurrent();
    h->record = static_cast<mxpd_object*>(memory);
    h->record->o_class = c;
    h->record->o_host = h;
    h->chain.o_class = &g_chain_class;
    h->chain.o_host = h;
    g_last_allocated = h;
    return memory;
}

void mxpd_object_post(mxpd_object* x, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (x && x->o_class)
        post("%s: %s", x->o_class->name.c_str(), text);
    else
        post("%s", text);
}

void* mxpd_outlet_new(void* x, const char* type) {
    return make_outlet(x, type && std::strcmp(type, "signal") == 0);
}

void* mxpd_intout(void* x) {
    return make_outlet(x, false);
}

void* mxpd_outlet_int(void* outlet, t_atom_long n) {
    auto* out = static_cast<OutletRecord*>(outlet);
    if (out && out->pd) outlet_float(out->pd, static_cast<t_float>(n));
    return nullptr;
}

void* mxpd_outlet_list(void* outlet, mxpd_symbol* s, short argc, mxpd_atom* argv) {
    auto* out = static_cast<OutletRecord*>(outlet);
    if (!out || !out->pd) return nullptr;
    const std::size_t n = argc > 0 ? static_cast<std::size_t>(argc) : 0;
    t_atom fixed[64];
    std::vector<t_atom> more;
    t_atom* atoms = fixed;
    if (n > std::size(fixed)) {
        more.resize(n);
        atoms = more.data();
    }
    for (std::size_t i = 0; i < n; ++i) {
        const mxpd_atom& a = argv[i];
        if (a.a_type == A_LONG)
            SETFLOAT(&atoms[i], static_cast<t_float>(a.a_w.w_long));
        else if (a.a_type == MXPD_A_FLOAT)
            SETFLOAT(&atoms[i], static_cast<t_float>(a.a_w.w_float));
        else
            SETSYMBOL(&atoms[i], gensym(a.a_w.w_sym ? a.a_w.w_sym->s_name : ""));
    }
    if (!s || std::strcmp(s->s_name, "list") == 0)
        outlet_list(out->pd, &s_list, static_cast<int>(n), atoms);
    else
        outlet_anything(out->pd, gensym(s->s_name), static_cast<int>(n), atoms);
    return nullptr;
}

void* mxpd_intin(void* x, short n) {
    return make_number_inlet(x, n, InletKind::Int);
}

void* mxpd_floatin(void* x, short n) {
    return make_number_inlet(x, n, InletKind::Float);
}

long mxpd_proxy_getinlet(mxpd_object* x) {
    mx_object_record* h = host_of(x);
    return h ? h->current_inlet : 0;
}

method mxpd_object_method_direct_getmethod(mxpd_object* x, mxpd_symbol* sym) {
    if (!x || !sym || !x->o_class) return nullptr;
    if (is_chain(x))
        return sym == mxpd_gensym("dsp_add64") ? reinterpret_cast<method>(&chain_dsp_add64)
                                               : nullptr;
    const MethodEntry* entry = x->o_class->find(sym);
    return entry ? entry->fn : nullptr;
}

void* mxpd_object_method_direct_getobject(mxpd_object* x, mxpd_symbol* sym) {
    return mxpd_object_method_direct_getmethod(x, sym) ? x : nullptr;
}

// Only the chain object's "dsp_add64" is sent this way; anything else is reported.
void* mxpd_object_method_imp(void* x, void* sym, void* p1, void* p2, void* p3, void* p4, void*,
                             void*, void*, void*) {
    auto* ob = static_cast<mxpd_object*>(x);
    auto* selector = static_cast<mxpd_symbol*>(sym);
    if (is_chain(ob) && selector == mxpd_gensym("dsp_add64")) {
        chain_dsp_add64(ob, static_cast<mxpd_object*>(p1), reinterpret_cast<t_perfroutine64>(p2),
                        static_cast<long>(reinterpret_cast<mxpd_int>(p3)), p4);
        return nullptr;
    }
    pd_error(nullptr, "object_method: \"%s\" is not understood", selector ? selector->s_name : "");
    return nullptr;
}

void mxpd_z_dsp_setup(t_pxobject* x, long nsignals) {
    mx_object_record* h = host_of(x);
    if (!h || nsignals < 0 || h->constructed) return;
    x->z_in = nsignals;
    h->signal_inlets = nsignals;
    const std::size_t n = static_cast<std::size_t>(nsignals);
    if (h->inlets.size() < n) h->inlets.resize(n, InletKind::Missing);
    for (std::size_t i = 0; i < n; ++i)
        h->inlets[i] = i == 0 ? InletKind::Left : InletKind::Signal;
}

void mxpd_z_dsp_free(void*) {
    // Pd takes an object out of the signal chain itself before freeing it.
}

float mxpd_sys_getsr(void) {
    return static_cast<float>(sys_getsr());
}

void mxpd_dsp_addv(mxpd_perfroutine f, int n, void** words) {
    if (!g_building32 || !f || n < 0) {
        pd_error(nullptr, "dsp_add: not building a 32-bit signal chain");
        return;
    }
    std::vector<t_int> vec(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < vec.size(); ++i)
        vec[i] = reinterpret_cast<t_int>(words[i]);
    dsp_addv(f, n, vec.data());
    g_added32 = true;
}

// Called by each module's Pd set-up function after the external's entry.
void mxpd_setup_done(const char* class_name, int status) {
    if (status != 0)
        pd_error(nullptr, "%s: set-up failed (status %d)", class_name, status);
    else if (box_classes().find(class_name) == box_classes().end())
        pd_error(nullptr, "%s: set-up made no class of that name", class_name);
}

} // extern "C"
