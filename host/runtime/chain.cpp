// Signal chains. Building one orders the signal objects along their cords,
// gives every signal inlet and outlet a vector, and calls each object's "dsp"
// (32-bit) or "dsp64" (64-bit) method, which registers its perform routines.
// An inlet with one cord reads its source's vector directly; where two or
// more cords meet, the chain sums them into the inlet's own vector before the
// object runs. Running the chain processes one vector: sums and perform
// routines, in chain order.
#include "patch_impl.h"

#include <algorithm>
#include <cstddef>
#include <deque>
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

// The chain's vectors, handed out one after another from large zeroed blocks,
// each starting on a cache line: the vectors of a chain lie close together in
// the order the chain made them, which is the order it runs them in.
template <class Sample> class VectorPool {
  public:
    explicit VectorPool(long n)
        : stride_((static_cast<std::size_t>(n) * sizeof(Sample) + 63) / 64 * 64 / sizeof(Sample)),
          per_block_(std::max<std::size_t>(1, (64 * 1024) / (stride_ * sizeof(Sample)))) {}
    Sample* take() {
        if (used_ == per_block_ || blocks_.empty()) {
            blocks_.emplace_back(per_block_ * stride_, Sample(0));
            used_ = 0;
        }
        return blocks_.back().data() + used_++ * stride_;
    }

  private:
    std::size_t stride_;    // samples from one vector's start to the next's
    std::size_t per_block_; // vectors in a block
    std::size_t used_ = 0;  // vectors taken from the last block
    std::list<SignalVector<Sample>> blocks_;
};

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

// Fills an inlet's own vector before its object runs: the sum of the cords
// that meet there (copied, when a single source must not be overwritten),
// or zeros when there is none.
template <class Sample> struct Gather {
    Sample* target = nullptr;
    std::vector<const Sample*> sources;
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
    long n;
    explicit Chain(long vector_size) : n(vector_size), vectors32(n), vectors64(n) {}
    VectorPool<float> vectors32;
    VectorPool<double> vectors64;
    std::list<Node<float>> nodes32;
    std::list<Node<double>> nodes64;
    std::list<Gather<float>> gathers32;
    std::list<Gather<double>> gathers64;
    std::vector<t_int> words;  // the 32-bit chain: routine, its words, ..., 0
    std::vector<Step64> steps; // the 64-bit chain
    Dsp64Chain dsp64{};        // the chain object handed to "dsp64"
    std::unordered_map<const Object*, Node<double>*> node64_of;
};

void ChainDeleter::operator()(Chain* c) const {
    delete c;
}

namespace {

thread_local Chain* g_building = nullptr;

template <class Sample> void run_gather(const Gather<Sample>& g, long n) {
    if (g.sources.empty()) {
        std::fill(g.target, g.target + n, Sample(0));
        return;
    }
    std::copy(g.sources[0], g.sources[0] + n, g.target);
    for (std::size_t s = 1; s < g.sources.size(); ++s) {
        const Sample* src = g.sources[s];
        for (long i = 0; i < n; ++i)
            g.target[i] += src[i];
    }
}

t_int* gather32_routine(t_int* w) {
    auto* g = reinterpret_cast<Gather<float>*>(w[1]);
    run_gather(*g, static_cast<long>(w[2]));
    return w + 3;
}

// The signal objects in an order in which every cord runs forward; among
// objects free to go, the one made first goes first. The patch refuses
// cycles, so every signal object is placed.
std::vector<std::size_t> signal_order(const std::vector<Object*>& objects,
                                      const SignalGraph& graph) {
    std::vector<std::size_t> pending(objects.size(), 0);
    for (std::size_t node = 0; node < objects.size(); ++node)
        for (std::size_t next : graph.successors(node))
            ++pending[next];
    std::deque<std::size_t> ready;
    for (std::size_t node = 0; node < objects.size(); ++node)
        if (objects[node]->cls->is_signal && pending[node] == 0) ready.push_back(node);
    std::vector<std::size_t> order;
    while (!ready.empty()) {
        std::size_t node = ready.front();
        ready.pop_front();
        order.push_back(node);
        for (std::size_t next : graph.successors(node))
            if (--pending[next] == 0) ready.push_back(next);
    }
    return order;
}

// What the build knows of the patch's cords, by object node.
struct Wiring {
    const std::unordered_map<const Object*, std::size_t>* node_of = nullptr;
    std::vector<std::vector<const SignalCord*>> into;    // cords into each node
    std::vector<std::vector<int>> fanout;                // cords out of each outlet
    std::vector<std::vector<const void*>> outlet_vector; // each outlet's vector, once built

    std::size_t node(const Object* obj) const { return node_of->at(obj); }
};

// Gives the node its vectors and the gathers its inlets need; returns the
// per-inlet connection counts.
template <class Sample>
std::vector<short> wire(Chain& c, Node<Sample>& node, std::size_t at, Wiring& w,
                        VectorPool<Sample>& pool, std::list<Gather<Sample>>& gathers,
                        std::vector<Gather<Sample>*>& node_gathers) {
    Object* obj = node.obj;
    const long n_in = obj->signal_inlets;
    const auto n_out = static_cast<long>(std::count_if(obj->outlets.begin(), obj->outlets.end(),
                                                       [](const auto& o) { return o->signal; }));
    std::vector<short> counts(std::max<std::size_t>(obj->inlets.size(), 1), 0);
    std::vector<std::vector<const SignalCord*>> by_inlet(static_cast<std::size_t>(n_in));
    for (const SignalCord* cord : w.into[at])
        if (cord->inlet < n_in) by_inlet[static_cast<std::size_t>(cord->inlet)].push_back(cord);
    for (long i = 0; i < n_in; ++i) {
        const auto& cords = by_inlet[static_cast<std::size_t>(i)];
        counts[static_cast<std::size_t>(i)] =
            static_cast<short>(std::min<std::size_t>(cords.size(), 32767));
        std::vector<const Sample*> sources;
        bool shared = false; // a source that something else reads too
        for (const SignalCord* cord : cords) {
            const std::size_t src = w.node(cord->src);
            const auto outlet = static_cast<std::size_t>(cord->outlet);
            sources.push_back(static_cast<const Sample*>(w.outlet_vector[src][outlet]));
            shared = shared || w.fanout[src][outlet] > 1;
        }
        // An in-place outlet writes into this inlet's vector: it may borrow
        // its one source only when nothing else reads that source.
        const bool overwritten = c.config.in_place && i < n_out;
        if (sources.size() == 1 && !(overwritten && shared)) {
            node.ins.push_back(const_cast<Sample*>(sources[0]));
            continue;
        }
        Sample* own = pool.take();
        node.ins.push_back(own);
        if (sources.empty() && !overwritten) continue; // zeros, and nothing writes there
        Gather<Sample>& g = gathers.emplace_back();
        g.target = own;
        g.sources = std::move(sources);
        node_gathers.push_back(&g);
    }
    std::vector<const void*>& vectors = w.outlet_vector[at];
    vectors.assign(obj->outlets.size(), nullptr);
    for (std::size_t index = 0; index < obj->outlets.size(); ++index) {
        if (!obj->outlets[index]->signal) continue;
        const std::size_t k = node.outs.size();
        Sample* v = (c.config.in_place && k < node.ins.size()) ? node.ins[k] : pool.take();
        node.outs.push_back(v);
        vectors[index] = v;
    }
    return counts;
}

// An object that runs no perform routine gets outlet vectors of its own that
// stay silent: an in-place outlet would otherwise pass its inlet through.
template <class Sample>
void silence_outlets(Node<Sample>& node, std::size_t at, Wiring& w, VectorPool<Sample>& pool) {
    for (Sample*& v : node.outs)
        v = pool.take();
    std::vector<const void*>& vectors = w.outlet_vector[at];
    for (std::size_t k = 0, index = 0; index < vectors.size(); ++index)
        if (vectors[index]) vectors[index] = node.outs[k++];
}

void report_silent(ChainReport& report, Object* obj, ChainReport::Why why, std::string text) {
    console_error(obj, text);
    report.silent.push_back({obj, why, std::move(text)});
}

void build_object32(Chain& c, Object* obj, std::size_t at, Wiring& w, ChainReport& report) {
    Node<float>& node = c.nodes32.emplace_back();
    node.obj = obj;
    std::vector<Gather<float>*> gathers;
    std::vector<short> counts = wire(c, node, at, w, c.vectors32, c.gathers32, gathers);
    for (Gather<float>* g : gathers) {
        c.words.push_back(reinterpret_cast<t_int>(&gather32_routine));
        c.words.push_back(reinterpret_cast<t_int>(g));
        c.words.push_back(static_cast<t_int>(c.n));
    }
    const MethodEntry* dsp = obj->cls->find(gensym("dsp"));
    if (!dsp) {
        report_silent(report, obj, ChainReport::Why::NoDspMethod,
                      "no method for the 32-bit signal chain (\"dsp\"); its outlets are silent");
        silence_outlets(node, at, w, c.vectors32);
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
    if (c.words.size() == words_before) {
        report_silent(report, obj, ChainReport::Why::NoPerformRoutine,
                      "its \"dsp\" method added no perform routine; its outlets are silent");
        silence_outlets(node, at, w, c.vectors32);
    }
}

void build_object64(Chain& c, Object* obj, std::size_t at, Wiring& w, ChainReport& report) {
    Node<double>& node = c.nodes64.emplace_back();
    node.obj = obj;
    c.node64_of[obj] = &node;
    std::vector<Gather<double>*> gathers;
    std::vector<short> counts = wire(c, node, at, w, c.vectors64, c.gathers64, gathers);
    for (Gather<double>* g : gathers)
        c.steps.push_back({g, nullptr, nullptr, 0, nullptr, nullptr});
    const MethodEntry* dsp64 = obj->cls->find(gensym("dsp64"));
    if (!dsp64) {
        report_silent(report, obj, ChainReport::Why::NoDspMethod,
                      "no method for the 64-bit signal chain (\"dsp64\"); its outlets are silent");
        silence_outlets(node, at, w, c.vectors64);
        return;
    }
    const std::size_t steps_before = c.steps.size();
    reinterpret_cast<void (*)(void*, t_object*, short*, double, long, long)>(dsp64->fn)(
        obj->record, &c.dsp64.ob, counts.data(), c.config.sample_rate, c.n, 0);
    if (c.steps.size() == steps_before) {
        report_silent(report, obj, ChainReport::Why::NoPerformRoutine,
                      "its \"dsp64\" method added no perform routine; its outlets are silent");
        silence_outlets(node, at, w, c.vectors64);
    }
}

} // namespace

void chain_dsp_add64(t_object* chain_object, t_object* x, t_perfroutine64 f, long flags,
                     void* user) {
    Chain* chain = reinterpret_cast<Dsp64Chain*>(chain_object)->chain;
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

Chain* build_chain(const ChainConfig& config, const std::vector<Object*>& objects,
                   const SignalGraph& graph, const std::vector<SignalCord>& cords,
                   const std::unordered_map<const Object*, std::size_t>& node_of,
                   ChainReport& report) {
    Wiring w;
    w.node_of = &node_of;
    w.into.resize(objects.size());
    w.fanout.resize(objects.size());
    w.outlet_vector.resize(objects.size());
    for (std::size_t node = 0; node < objects.size(); ++node)
        w.fanout[node].assign(objects[node]->outlets.size(), 0);
    for (const SignalCord& cord : cords) {
        w.into[w.node(cord.dst)].push_back(&cord);
        ++w.fanout[w.node(cord.src)][static_cast<std::size_t>(cord.outlet)];
    }

    auto chain = std::make_unique<Chain>(config.vector_size);
    Chain& c = *chain;
    c.config = config;
    c.dsp64.ob.o_class = chain_class();
    c.dsp64.chain = &c;
    set_host_sample_rate(config.sample_rate);

    g_building = &c;
    for (std::size_t at : signal_order(objects, graph)) {
        if (config.width == ChainWidth::Bits32)
            build_object32(c, objects[at], at, w, report);
        else
            build_object64(c, objects[at], at, w, report);
    }
    g_building = nullptr;
    c.words.push_back(0);
    return chain.release();
}

void run_chain(Chain& c) {
    if (c.config.width == ChainWidth::Bits32) {
        const t_int* begin = c.words.data();
        const t_int* end = begin + c.words.size();
        t_int* w = c.words.data();
        // A routine returns the word past its own; stop at the end mark, or if a
        // routine returns anything outside the chain.
        while (w >= begin && w < end && *w)
            w = reinterpret_cast<t_perfroutine>(*w)(w);
        return;
    }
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
