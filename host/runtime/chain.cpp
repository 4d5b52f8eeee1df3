// Signal chains. Building one orders the signal objects along their cords,
// gives every signal inlet and outlet a vector, and calls each object's "dsp"
// (32-bit) or "dsp64" (64-bit) method, which registers its perform routines.
// Running one processes a vector: each object's inlets are gathered (cords
// summed, feeds played), then its perform routines run, in chain order.
#include "patch_impl.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <new>

namespace mx::rt {

// Signal vectors start on a cache line, as audio hosts arrange, so that the
// vector loads and stores of perform routines never straddle two lines.
template <class Sample> struct CacheLineAllocator {
    using value_type = Sample;
    static constexpr std::align_val_t alignment{64};
    CacheLineAllocator() = default;
    template <class Other> CacheLineAllocator(const CacheLineAllocator<Other>&) {}
    Sample* allocate(std::size_t n) {
        return static_cast<Sample*>(::operator new(n * sizeof(Sample), alignment));
    }
    void deallocate(Sample* p, std::size_t) { ::operator delete(p, alignment); }
    bool operator==(const CacheLineAllocator&) const { return true; }
};

template <class Sample> using SignalVector = std::vector<Sample, CacheLineAllocator<Sample>>;

namespace {

// What a 64-bit chain object is: a header the host's methods recognise.
struct Dsp64Chain {
    t_object ob;
    Chain* chain;
};

t_class* chain_class() {
    static t_class c = [] {
        t_class k;
        k.name = "dsp64 chain";
        return k;
    }();
    return &c;
}

} // namespace

// Fills one signal inlet's vector for the coming run: zeros, the feed, the cords.
template <class Sample> struct Gather {
    Sample* target = nullptr;
    std::vector<const Sample*> sources;
    Feed* feed = nullptr;
};

// One object in the chain, with its vectors.
template <class Sample> struct Node {
    Object* obj = nullptr;
    std::vector<Sample*> ins;
    std::vector<Sample*> outs;
};

// A 64-bit chain step: a gather, or a perform routine with its object's vectors.
struct Step64 {
    Gather<double>* gather = nullptr;
    t_perfroutine64 perform = nullptr;
    t_object* x = nullptr;
    long flags = 0;
    void* user = nullptr;
    Node<double>* node = nullptr;
};

struct Chain {
    ChainConfig config;
    long n = 0;
    std::list<SignalVector<float>> vectors32;
    std::list<SignalVector<double>> vectors64;
    std::list<Node<float>> nodes32;
    std::list<Node<double>> nodes64;
    std::list<Gather<float>> gathers32;
    std::list<Gather<double>> gathers64;
    std::vector<t_int> words;  // the 32-bit chain: routine, its words, ..., 0
    std::vector<Step64> steps; // the 64-bit chain
    Dsp64Chain dsp64{};        // the chain object handed to "dsp64"
    std::map<Object*, Node<double>*> node64_of;
    std::map<std::pair<Object*, int>, const void*> outlet_vector;
};

namespace {

thread_local Chain* g_building = nullptr;

template <class Sample> void run_gather(Gather<Sample>& g, long n) {
    std::fill(g.target, g.target + n, Sample(0));
    if (Feed* f = g.feed) {
        for (long i = 0; i < n && f->position < f->samples.size(); ++i, ++f->position)
            g.target[i] += static_cast<Sample>(f->samples[f->position]);
    }
    for (const Sample* src : g.sources)
        for (long i = 0; i < n; ++i)
            g.target[i] += src[i];
}

t_int* gather32_routine(t_int* w) {
    auto* g = reinterpret_cast<Gather<float>*>(w[1]);
    run_gather(*g, static_cast<long>(w[2]));
    return w + 3;
}

} // namespace

void chain_dsp_add64(t_object* chain_object, t_object* x, t_perfroutine64 f, long flags,
                     void* user) {
    auto* holder = reinterpret_cast<Dsp64Chain*>(chain_object);
    Chain* chain = holder->chain;
    Object* obj = x ? object_of(x) : nullptr;
    auto found = obj ? chain->node64_of.find(obj) : chain->node64_of.end();
    if (!f || found == chain->node64_of.end()) {
        console_error(obj, "dsp_add64: no perform routine or unknown object");
        return;
    }
    chain->steps.push_back({nullptr, f, x, flags, user, found->second});
}

bool is_chain_object(const t_object* x) {
    return x && x->o_class == chain_class();
}

method chain_method(t_symbol* selector) {
    return selector == gensym("dsp_add64") ? reinterpret_cast<method>(&chain_dsp_add64) : nullptr;
}

namespace {

// Orders the signal objects so that every cord runs forward. Throws on a cycle.
std::vector<Object*> signal_order(const std::vector<Object*>& objects,
                                  const std::vector<SignalCord>& cords) {
    std::vector<Object*> nodes;
    for (Object* o : objects)
        if (o->cls->is_signal) nodes.push_back(o);
    std::map<Object*, int> pending;
    for (Object* o : nodes)
        pending[o] = 0;
    for (const auto& c : cords)
        ++pending[c.dst];
    std::vector<Object*> order;
    std::vector<Object*> ready;
    for (Object* o : nodes)
        if (pending[o] == 0) ready.push_back(o);
    while (!ready.empty()) {
        Object* o = ready.front();
        ready.erase(ready.begin());
        order.push_back(o);
        for (const auto& c : cords)
            if (c.src == o && --pending[c.dst] == 0) ready.push_back(c.dst);
    }
    if (order.size() != nodes.size()) {
        std::string names;
        for (Object* o : nodes)
            if (pending[o] > 0) names += (names.empty() ? "" : ", ") + o->cls->name;
        throw HostError("a cycle of signal cords through " + names);
    }
    return order;
}

template <class Sample>
SignalVector<Sample>& new_vector(Chain& c, std::list<SignalVector<Sample>>& pool) {
    pool.emplace_back(static_cast<std::size_t>(c.n), Sample(0));
    return pool.back();
}

// Gives the node its vectors and gathers; returns the per-inlet connection counts.
template <class Sample>
std::vector<short> wire(Chain& c, Node<Sample>& node, std::list<SignalVector<Sample>>& pool,
                        std::list<Gather<Sample>>& gathers, const std::vector<SignalCord>& cords,
                        std::list<Feed>& feeds, std::vector<Gather<Sample>*>& node_gathers) {
    Object* obj = node.obj;
    long n_in = obj->signal_inlets;
    std::vector<short> counts(std::max<std::size_t>(obj->inlets.size(), 1), 0);
    for (long i = 0; i < n_in; ++i) {
        Gather<Sample>& g = gathers.emplace_back();
        g.target = new_vector(c, pool).data();
        for (const auto& cord : cords)
            if (cord.dst == obj && cord.inlet == i) {
                g.sources.push_back(
                    static_cast<const Sample*>(c.outlet_vector.at({cord.src, cord.outlet})));
                ++counts[static_cast<std::size_t>(i)];
            }
        for (auto& f : feeds)
            if (f.dst == obj && f.inlet == i) {
                g.feed = &f;
                ++counts[static_cast<std::size_t>(i)];
            }
        node.ins.push_back(g.target);
        node_gathers.push_back(&g);
    }
    int out_index = 0;
    for (const auto& outlet : obj->outlets) {
        if (outlet->signal) {
            std::size_t k = node.outs.size();
            Sample* v = (c.config.in_place && k < node.ins.size()) ? node.ins[k]
                                                                   : new_vector(c, pool).data();
            node.outs.push_back(v);
            c.outlet_vector[{obj, out_index}] = v;
        }
        ++out_index;
    }
    return counts;
}

// An object that runs no perform routine gets outlet vectors of its own that
// stay silent: an in-place outlet would otherwise pass its inlet through.
template <class Sample>
void silence_outlets(Chain& c, Node<Sample>& node, std::list<SignalVector<Sample>>& pool) {
    Object* obj = node.obj;
    for (Sample*& v : node.outs)
        v = new_vector(c, pool).data();
    for (std::size_t k = 0, index = 0; index < obj->outlets.size(); ++index)
        if (obj->outlets[index]->signal)
            c.outlet_vector[{obj, static_cast<int>(index)}] = node.outs[k++];
}

void build_object32(Chain& c, Object* obj, const std::vector<SignalCord>& cords,
                    std::list<Feed>& feeds) {
    Node<float>& node = c.nodes32.emplace_back();
    node.obj = obj;
    std::vector<Gather<float>*> gathers;
    std::vector<short> counts = wire(c, node, c.vectors32, c.gathers32, cords, feeds, gathers);
    for (Gather<float>* g : gathers) {
        c.words.push_back(reinterpret_cast<t_int>(&gather32_routine));
        c.words.push_back(reinterpret_cast<t_int>(g));
        c.words.push_back(static_cast<t_int>(c.n));
    }
    const MethodEntry* dsp = obj->cls->find(gensym("dsp"));
    if (!dsp) {
        console_error(obj,
                      "no method for the 32-bit signal chain (\"dsp\"); its outlets are silent");
        silence_outlets(c, node, c.vectors32);
        return;
    }
    std::vector<t_signal> signals;
    for (float* v : node.ins)
        signals.push_back({c.n, v, static_cast<float>(c.config.sample_rate)});
    for (float* v : node.outs)
        signals.push_back({c.n, v, static_cast<float>(c.config.sample_rate)});
    std::vector<t_signal*> pointers;
    for (auto& s : signals)
        pointers.push_back(&s);
    pointers.push_back(nullptr);
    const std::size_t words_before = c.words.size();
    reinterpret_cast<void (*)(void*, t_signal**, short*)>(dsp->fn)(obj->record, pointers.data(),
                                                                   counts.data());
    if (c.words.size() == words_before) silence_outlets(c, node, c.vectors32);
}

void build_object64(Chain& c, Object* obj, const std::vector<SignalCord>& cords,
                    std::list<Feed>& feeds) {
    Node<double>& node = c.nodes64.emplace_back();
    node.obj = obj;
    c.node64_of[obj] = &node;
    std::vector<Gather<double>*> gathers;
    std::vector<short> counts = wire(c, node, c.vectors64, c.gathers64, cords, feeds, gathers);
    for (Gather<double>* g : gathers)
        c.steps.push_back({g, nullptr, nullptr, 0, nullptr, nullptr});
    const MethodEntry* dsp64 = obj->cls->find(gensym("dsp64"));
    if (!dsp64) {
        console_error(obj,
                      "no method for the 64-bit signal chain (\"dsp64\"); its outlets are silent");
        silence_outlets(c, node, c.vectors64);
        return;
    }
    const std::size_t steps_before = c.steps.size();
    reinterpret_cast<void (*)(void*, t_object*, short*, double, long, long)>(dsp64->fn)(
        obj->record, &c.dsp64.ob, counts.data(), c.config.sample_rate, c.n, 0);
    if (c.steps.size() == steps_before) silence_outlets(c, node, c.vectors64);
}

} // namespace

Chain* build_chain(const ChainConfig& config, const std::vector<Object*>& objects,
                   const std::vector<SignalCord>& cords, std::list<Feed>& feeds) {
    std::vector<Object*> order = signal_order(objects, cords);
    auto chain = std::make_unique<Chain>();
    Chain& c = *chain;
    c.config = config;
    c.n = config.vector_size;
    c.dsp64.ob.o_class = chain_class();
    c.dsp64.chain = &c;
    set_host_sample_rate(config.sample_rate);

    g_building = &c;
    for (Object* obj : order) {
        if (config.width == ChainWidth::Bits32)
            build_object32(c, obj, cords, feeds);
        else
            build_object64(c, obj, cords, feeds);
    }
    g_building = nullptr;
    c.words.push_back(0);
    return chain.release();
}

void destroy_chain(Chain* chain) {
    delete chain;
}

void run_chain(Chain& c, std::list<Recording>& recordings) {
    if (c.config.width == ChainWidth::Bits32) {
        const t_int* begin = c.words.data();
        const t_int* end = begin + c.words.size();
        t_int* w = c.words.data();
        // A routine returns the word past its own; stop at the end mark, or if a
        // routine returns anything outside the chain.
        while (w >= begin && w < end && *w)
            w = reinterpret_cast<t_perfroutine>(*w)(w);
    } else {
        for (Step64& s : c.steps) {
            if (s.gather) {
                run_gather(*s.gather, c.n);
                continue;
            }
            Node<double>& node = *s.node;
            s.perform(s.x, &c.dsp64.ob, node.ins.data(), static_cast<long>(node.ins.size()),
                      node.outs.data(), static_cast<long>(node.outs.size()), c.n, s.flags, s.user);
        }
    }
    for (Recording& r : recordings) {
        auto found = c.outlet_vector.find({r.src, r.outlet});
        if (found == c.outlet_vector.end()) {
            r.samples.insert(r.samples.end(), static_cast<std::size_t>(c.n), 0.0);
        } else if (c.config.width == ChainWidth::Bits32) {
            auto* v = static_cast<const float*>(found->second);
            r.samples.insert(r.samples.end(), v, v + c.n);
        } else {
            auto* v = static_cast<const double*>(found->second);
            r.samples.insert(r.samples.end(), v, v + c.n);
        }
    }
}

void chain_add32(t_perfroutine f, int n, void** words) {
    Chain* c = g_building;
    if (!c || c->config.width != ChainWidth::Bits32 || !f || n < 0) {
        console_post(true, "dsp_add: not building a 32-bit signal chain");
        return;
    }
    c->words.push_back(reinterpret_cast<t_int>(f));
    for (int i = 0; i < n; ++i)
        c->words.push_back(reinterpret_cast<t_int>(words[i]));
}

} // namespace mx::rt
