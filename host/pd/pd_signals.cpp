// The bridge's signal chain: Pd's "dsp" method of every signal class, which
// runs the external's "dsp" (32-bit, on Pd's vectors) or "dsp64" (64-bit,
// on buffers of doubles converted at the edges of every block).
#include "pd_bridge.h"
#include "pd_private.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_set>

namespace mxpd {
namespace {

// Marks the chain object that "dsp64" receives.
mxpd_class g_chain_class;

// The object whose "dsp" or "dsp64" method is running.
mx_host_object* g_building32 = nullptr;
mx_host_object* g_building64 = nullptr;
bool g_added32 = false;

// Pd keeps a number sent to a signal inlet as the inlet's value. This
// value (a quiet NaN with a payload of its own, of Pd's float size) means
// "nothing new".
#if PD_FLOATSIZE == 64
using FloatBits = std::uint64_t;
constexpr FloatBits no_value_bits = 0x7ff80000'0000a11dull;
#else
using FloatBits = std::uint32_t;
constexpr FloatBits no_value_bits = 0x7fc0a11du;
#endif
static_assert(sizeof(FloatBits) == sizeof(t_float));

bool is_no_value(t_float f) {
    return std::bit_cast<FloatBits>(f) == no_value_bits;
}

// ---- signal cords per inlet ----

// How many signal cords reach each inlet of this module's objects: the
// first object of a canvas to build its part of a chain counts the cords of
// the whole canvas, once, into every object they reach; the others of that
// canvas find their counts done. One walk per canvas and build, not one per
// object, keeps a build linear in the number of objects.
struct CountedCanvases {
    int build = 0;
    bool any = false;
    std::unordered_set<const t_glist*> canvases;
};

CountedCanvases& counted() {
    static CountedCanvases c;
    return c;
}

// The bookkeeping of a box of this module (whose "dsp" is this bridge's), or null.
mx_host_object* host_of_box(t_object* ob) {
    static t_symbol* const dsp = gensym("dsp");
    if (zgetfn(&ob->ob_pd, dsp) != reinterpret_cast<t_gotfn>(box_dsp)) return nullptr;
    return reinterpret_cast<Box*>(ob)->host;
}

void count_cords(const t_glist* canvas, int build) {
    pd_private::for_each_signal_cord(canvas, [build](t_object* dst, int which) {
        mx_host_object* h = which >= 0 ? host_of_box(dst) : nullptr;
        if (!h) return;
        if (h->counted_build != build) {
            h->cords.assign(h->inlets.size(), 0);
            h->counted_build = build;
        }
        if (static_cast<std::size_t>(which) < h->cords.size())
            ++h->cords[static_cast<std::size_t>(which)];
    });
}

// Counts the cords reaching the object in this build (into h->cords).
void count_cords(mx_host_object* h) {
    CountedCanvases& c = counted();
    const int build = pd_private::chain_build();
    if (!c.any || c.build != build) {
        c.canvases.clear(); // cords may have changed; canvases may be gone
        c.build = build;
        c.any = true;
    }
    if (h->canvas && c.canvases.insert(h->canvas).second) count_cords(h->canvas, build);
    if (h->counted_build != build) { // no cord reaches it
        h->cords.assign(h->inlets.size(), 0);
        h->counted_build = build;
    }
}

// ---- perform routines ----

// Runs first in every block: numbers sent to signal inlets since the last
// block reach the object, and the silent inputs are zero again.
t_int* box_prologue(t_int* w) {
    auto* h = reinterpret_cast<mx_host_object*>(w[1]);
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
    auto* h = reinterpret_cast<mx_host_object*>(w[1]);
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

// ---- the steps of building an object's part of the chain ----

// What one object's "dsp" works with: the vector size and sample rate, and
// Pd's vectors for its signal inlets and outlets. Objects build their parts
// of the chain one at a time, so one Block serves them all and keeps its
// memory from object to object.
struct Block {
    long n = 0;
    double sr = 0.0;
    std::vector<t_sample*> ins, outs;
    std::vector<mxpd_signal> signals; // what a 32-bit "dsp" receives
    std::vector<mxpd_signal*> signal_list;
};

Block& block_scratch() {
    static Block block;
    return block;
}

// Reads Pd's vectors and counts the cords. False
// (reported) when Pd has fewer signal inlets than the object: Pd's left
// inlet takes no signals while the object's does.
bool read_vectors(mx_host_object* h, t_signal** sp, Block& block) {
    Box* b = h->box;
    const int pd_ins = pd_private::signal_inlets(&b->ob);
    const int pd_outs = pd_private::signal_outlets(&b->ob);
    block.n = pd_ins + pd_outs > 0 ? sp[0]->s_n : sys_getblksize();
    block.sr = pd_ins + pd_outs > 0 ? static_cast<double>(sp[0]->s_sr) : sys_getsr();
    const std::size_t n_in = static_cast<std::size_t>(h->signal_inlets);
    const int skipped = pd_ins - static_cast<int>(n_in); // a signal inlet the object lacks
    if (skipped < 0) {
        report_error(h, "Pd has fewer signal inlets than the object");
        return false;
    }
    count_cords(h);
    if (skipped > 0 && h->cords[0] > 0)
        report_error(h, "inlet 0 takes no signal; the cord is ignored");
    block.ins.resize(n_in);
    for (std::size_t i = 0; i < n_in; ++i)
        block.ins[i] = sp[static_cast<std::size_t>(skipped) + i]->s_vec;
    block.outs.resize(static_cast<std::size_t>(pd_outs));
    for (std::size_t o = 0; o < block.outs.size(); ++o)
        block.outs[o] = sp[static_cast<std::size_t>(pd_ins) + o]->s_vec;
    return true;
}

// Adds the prologue. The object's input vectors are Pd's. Where no cord
// arrives, Pd fills the vector with the inlet's value, which the bridge keeps
// for itself: the prologue makes it silent again, before anything reads it.
void add_prologue(mx_host_object* h, const Block& block) {
    h->n = block.n;
    h->silent.clear();
    for (std::size_t i = 0; i < block.ins.size(); ++i)
        if (h->cords[i] == 0) h->silent.push_back(block.ins[i]);
    h->value_inlets.clear();
    for (std::size_t i = 1; i < block.ins.size(); ++i)
        if (t_float* value = pd_private::signal_inlet_value(&h->box->ob, static_cast<int>(i)))
            h->value_inlets.push_back({value, static_cast<long>(i)});
    h->value_method = h->cls->number_method(true);
    dsp_add(box_prologue, 1, h);
}

#if PD_FLOATSIZE == 32
// Runs the external's 32-bit "dsp" method on Pd's vectors. True when it
// added a perform routine.
bool add_dsp32(mx_host_object* h, const MethodEntry& dsp, Block& block) {
    block.signals.clear();
    for (t_sample* vec : block.ins)
        block.signals.push_back({block.n, vec, static_cast<float>(block.sr)});
    for (t_sample* vec : block.outs)
        block.signals.push_back({block.n, vec, static_cast<float>(block.sr)});
    block.signal_list.clear();
    for (auto& s : block.signals)
        block.signal_list.push_back(&s);
    block.signal_list.push_back(nullptr);
    g_building32 = h;
    g_added32 = false;
    reinterpret_cast<void (*)(void*, mxpd_signal**, short*)>(dsp.fn)(
        h->record, block.signal_list.data(), h->cords.data());
    g_building32 = nullptr;
    return g_added32;
}
#endif

// Runs the external's "dsp64" method on buffers of doubles. True when it
// added a perform routine.
bool add_dsp64(mx_host_object* h, const MethodEntry& dsp64, const Block& block) {
    const std::size_t size = static_cast<std::size_t>(block.n);
    const std::size_t n_in = block.ins.size();
    h->buffers64.assign((n_in + block.outs.size()) * size, 0.0);
    h->ins64.clear();
    h->outs64.clear();
    h->pd_ins.clear();
    for (std::size_t i = 0; i < n_in; ++i) {
        h->ins64.push_back(h->buffers64.data() + i * size);
        h->pd_ins.push_back(h->cords[i] > 0 ? block.ins[i] : nullptr);
    }
    for (std::size_t o = 0; o < block.outs.size(); ++o)
        h->outs64.push_back(h->buffers64.data() + (n_in + o) * size);
    h->pd_outs = block.outs;
    h->steps.clear();
    g_building64 = h;
    reinterpret_cast<void (*)(void*, mxpd_object*, short*, double, long, long)>(dsp64.fn)(
        h->record, &h->chain, h->cords.data(), block.sr, block.n, 0);
    g_building64 = nullptr;
    if (h->steps.empty()) return false;
    dsp_add(box_perform64, 1, h);
    return true;
}

} // namespace

t_float no_value() {
    return std::bit_cast<t_float>(no_value_bits);
}

void box_dsp(Box* b, t_signal** sp) {
    mx_host_object* h = b->host;
    if (!h || !h->constructed) return;
    Block& block = block_scratch();
    if (!read_vectors(h, sp, block)) return;
    add_prologue(h, block);
    static mxpd_symbol* const dsp32_name = mxpd_gensym("dsp");
    static mxpd_symbol* const dsp64_name = mxpd_gensym("dsp64");
    const MethodEntry* dsp32 = h->cls->find(dsp32_name);
    const MethodEntry* dsp64 = h->cls->find(dsp64_name);
    bool added = false;
#if PD_FLOATSIZE == 32
    if (dsp32 && dsp32->host_only())
        added = add_dsp32(h, *dsp32, block);
    else if (dsp64 && dsp64->host_only())
        added = add_dsp64(h, *dsp64, block);
    else
        report_error(h, "no method for the signal chain (\"dsp\" or \"dsp64\"); its outlets are "
                        "silent");
#else
    // Pd64's vectors hold doubles: the 64-bit chain alone reads them unrounded.
    if (dsp64 && dsp64->host_only())
        added = add_dsp64(h, *dsp64, block);
    else if (dsp32 && dsp32->host_only())
        report_error(h, "has only a 32-bit signal method (\"dsp\"), which double-precision Pd "
                        "cannot run; its outlets are silent");
    else
        report_error(h, "no method for the signal chain (\"dsp64\"); its outlets are silent");
#endif
    // An object that adds no perform routine leaves its outlets silent.
    if (!added)
        for (t_sample* vec : block.outs)
            dsp_add_zero(vec, static_cast<int>(block.n));
}

void init_chain(mx_host_object* h) {
    h->chain.o_class = &g_chain_class;
    h->chain.o_host = h;
}

bool is_chain(const mxpd_object* x) {
    return x && x->o_class == &g_chain_class;
}

// The chain object's one method, as "dsp64" reaches it.
void chain_dsp_add64(mxpd_object* chain, mxpd_object* x, t_perfroutine64 f, long flags,
                     void* user) {
    mx_host_object* h = chain ? chain->o_host : nullptr;
    if (!h || h != g_building64 || host_of(x) != h || !f) {
        report_error(h, "dsp_add64: no perform routine, or not this object's chain");
        return;
    }
    h->steps.push_back({f, x, flags, user});
}

} // namespace mxpd

// The bridge's chain object, for the shared object_method operations.
void*& mx::model::allocated_slot() {
    static void* slot = nullptr;
    return slot;
}

bool mx::model::is_chain_object(const mxpd_object* x) {
    return mxpd::is_chain(x);
}
void mx::model::chain_dsp_add64(mxpd_object* chain, mxpd_object* x, t_perfroutine64 f, long flags,
                                void* user) {
    mxpd::chain_dsp_add64(chain, x, f, flags, user);
}

namespace mxpd {

bool add_perform32(mxpd_perfroutine f, int n, va_list words) {
    if (!g_building32 || !f || n < 0) return false;
    static std::vector<t_int> vec;
    vec.resize(static_cast<std::size_t>(n));
    for (t_int& word : vec)
        word = va_arg(words, t_int);
    dsp_addv(f, n, vec.data());
    g_added32 = true;
    return true;
}

} // namespace mxpd
