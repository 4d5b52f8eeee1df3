// Signal chains. Building one orders the signal objects along their cords,
// gives every signal inlet and outlet a vector, and calls each object's "dsp"
// (32-bit) or "dsp64" (64-bit) method, which registers its perform routines.
// Running the chain processes one vector: the fills of inlet vectors and the
// perform routines, in chain order.
//
// Who writes which vector: the five rules in host/README.md, "Vector
// ownership" (the one statement of them; a change here keeps them true).
#include "operation_boundary.h"
#include "patch_impl.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <new>
#include <type_traits>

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

// Fills an inlet's own vector before its object runs (rules 2 to 4): a copy
// of its one source, the sum of its sources, or zeros when there is none.
template <class Sample> struct Gather {
    Sample* target = nullptr;
    std::vector<const Sample*> sources;
    const std::atomic<long>* owner_disabled = nullptr; // the object's disabled flag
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

// The vectors, objects and gathers of a chain of one sample width.
template <class Sample> struct Lane {
    explicit Lane(long vector_size) : vectors(vector_size) {}
    VectorPool<Sample> vectors;
    std::list<Node<Sample>> nodes;
    std::list<Gather<Sample>> gathers;
};

struct Chain {
    ChainConfig config;
    long n;
    explicit Chain(long vector_size) : n(vector_size), lane32(n), lane64(n) {}
    Lane<float> lane32;
    Lane<double> lane64;
    std::vector<t_int> words;  // the 32-bit chain: routine, its words, ..., 0
    std::vector<Step64> steps; // the 64-bit chain
    Dsp64Chain dsp64{};        // the chain object handed to "dsp64"
    std::unordered_map<const Object*, Node<double>*> node64_of;

    template <class Sample> Lane<Sample>& lane() {
        if constexpr (std::is_same_v<Sample, float>)
            return lane32;
        else
            return lane64;
    }
};

void ChainDeleter::operator()(Chain* c) const {
    delete c;
}

namespace {

thread_local Chain* g_building = nullptr;

template <class Sample> void run_gather(const Gather<Sample>& g, long n) {
    if (g.owner_disabled->load(std::memory_order_relaxed)) return; // rule 4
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
    std::vector<std::vector<const void*>> outlet_vector; // each outlet's vector, once built

    std::size_t node(const Object* obj) const { return node_of->at(obj); }
    template <class Sample> Sample* source_vector(const SignalCord& cord) const {
        const void* v = outlet_vector[node(cord.src)][static_cast<std::size_t>(cord.outlet)];
        return static_cast<Sample*>(const_cast<void*>(v));
    }
};

// Where the run list of each width stands, and how a gather joins it.
std::size_t run_list_size(const Chain& c, float*) {
    return c.words.size();
}
std::size_t run_list_size(const Chain& c, double*) {
    return c.steps.size();
}
void add_gather(Chain& c, Gather<float>& g) {
    c.words.push_back(reinterpret_cast<t_int>(&gather32_routine));
    c.words.push_back(reinterpret_cast<t_int>(&g));
    c.words.push_back(static_cast<t_int>(c.n));
}
void add_gather(Chain& c, Gather<double>& g) {
    c.steps.push_back({&g, nullptr, nullptr, 0, nullptr, nullptr});
}

// Gives the object's signal inlets their vectors and adds the gathers that
// fill them (rules 2 to 4); returns each inlet's connection count.
template <class Sample>
std::vector<short> assign_inlets(Chain& c, const Wiring& w, Node<Sample>& node, std::size_t at) {
    Object* obj = node.obj;
    const long n_in = obj->signal_inlets;
    const auto n_out = static_cast<long>(std::count_if(obj->outlets.begin(), obj->outlets.end(),
                                                       [](const auto& o) { return o->signal; }));
    std::vector<short> counts(std::max<std::size_t>(obj->inlets.size(), 1), 0);
    std::vector<std::vector<const SignalCord*>> by_inlet(static_cast<std::size_t>(n_in));
    for (const SignalCord* cord : w.into[at])
        if (cord->inlet < n_in) by_inlet[static_cast<std::size_t>(cord->inlet)].push_back(cord);
    Lane<Sample>& lane = c.lane<Sample>();
    for (long i = 0; i < n_in; ++i) {
        const auto& cords = by_inlet[static_cast<std::size_t>(i)];
        counts[static_cast<std::size_t>(i)] =
            static_cast<short>(std::min<std::size_t>(cords.size(), 32767));
        const bool written = c.config.in_place && i < n_out; // outlet i works in it
        if (cords.size() == 1 && !written) {
            node.ins.push_back(w.source_vector<Sample>(*cords[0]));
            continue;
        }
        Sample* own = lane.vectors.take();
        node.ins.push_back(own);
        if (cords.empty() && !written) continue; // zeros, and nothing writes there
        Gather<Sample>& g = lane.gathers.emplace_back();
        g.target = own;
        g.owner_disabled = &obj->px()->z_disabled;
        for (const SignalCord* cord : cords)
            g.sources.push_back(w.source_vector<Sample>(*cord));
        add_gather(c, g);
    }
    return counts;
}

// Gives the object's signal outlets their vectors (rules 1 and 3).
template <class Sample>
void assign_outlets(Chain& c, Wiring& w, Node<Sample>& node, std::size_t at) {
    const auto& outlets = node.obj->outlets;
    std::vector<const void*>& vectors = w.outlet_vector[at];
    vectors.assign(outlets.size(), nullptr);
    for (std::size_t index = 0; index < outlets.size(); ++index) {
        if (!outlets[index]->signal) continue;
        const std::size_t k = node.outs.size();
        Sample* v = (c.config.in_place && k < node.ins.size()) ? node.ins[k]
                                                               : c.lane<Sample>().vectors.take();
        node.outs.push_back(v);
        vectors[index] = v;
    }
}

// An object that runs no perform routine gets outlet vectors of its own that
// stay silent (rule 5).
template <class Sample>
void silence_outlets(Chain& c, Wiring& w, Node<Sample>& node, std::size_t at) {
    for (Sample*& v : node.outs)
        v = c.lane<Sample>().vectors.take();
    std::vector<const void*>& vectors = w.outlet_vector[at];
    for (std::size_t k = 0, index = 0; index < vectors.size(); ++index)
        if (vectors[index]) vectors[index] = node.outs[k++];
}

void report_silent(ChainReport& report, Object* obj, ChainReport::Why why, std::string text) {
    console_error(obj, text);
    report.silent.push_back({obj, why, std::move(text)});
}

// Calls the object's "dsp" method with its vectors as signals, then its inlets' counts.
void call_chain_method(Chain& c, Node<float>& node, method dsp, short* counts) {
    const auto sr = static_cast<float>(c.config.sample_rate);
    std::vector<t_signal> signals;
    for (float* v : node.ins)
        signals.push_back({c.n, v, sr});
    for (float* v : node.outs)
        signals.push_back({c.n, v, sr});
    std::vector<t_signal*> pointers;
    for (auto& s : signals)
        pointers.push_back(&s);
    pointers.push_back(nullptr);
    reinterpret_cast<void (*)(void*, t_signal**, short*)>(dsp)(node.obj->record, pointers.data(),
                                                               counts);
}

// Calls the object's "dsp64" method with the chain object, which its perform
// routines are added to.
void call_chain_method(Chain& c, Node<double>& node, method dsp64, short* counts) {
    c.node64_of[node.obj] = &node;
    reinterpret_cast<void (*)(void*, t_object*, short*, double, long, long)>(dsp64)(
        node.obj->record, &c.dsp64.ob, counts, c.config.sample_rate, c.n, 0);
}

template <class Sample>
void build_object(Chain& c, Wiring& w, Object* obj, std::size_t at, ChainReport& report) {
    Node<Sample>& node = c.lane<Sample>().nodes.emplace_back();
    node.obj = obj;
    std::vector<short> counts = assign_inlets(c, w, node, at);
    assign_outlets(c, w, node, at);
    constexpr bool wide = std::is_same_v<Sample, double>;
    const std::string selector = wide ? "dsp64" : "dsp";
    const MethodEntry* dsp = obj->cls->find(gensym(selector.c_str()));
    if (!dsp) {
        report_silent(report, obj, ChainReport::Why::NoDspMethod,
                      std::string("no method for the ") + (wide ? "64" : "32") +
                          "-bit signal chain (\"" + selector + "\"); its outlets are silent");
        silence_outlets(c, w, node, at);
        return;
    }
    const std::size_t before = run_list_size(c, static_cast<Sample*>(nullptr));
    call_chain_method(c, node, dsp->fn, counts.data());
    if (run_list_size(c, static_cast<Sample*>(nullptr)) == before) {
        report_silent(report, obj, ChainReport::Why::NoPerformRoutine,
                      "its \"" + selector +
                          "\" method added no perform routine; its outlets are silent");
        silence_outlets(c, w, node, at);
    }
}

} // namespace

} // namespace mx::rt

// The runtime's chain object, for the shared object_method operations.
void mx::model::chain_dsp_add64(t_object* chain_object, t_object* x, t_perfroutine64 f, long flags,
                                void* user) {
    using namespace mx::rt;
    Chain* chain = reinterpret_cast<Dsp64Chain*>(chain_object)->chain;
    Object* obj = x ? object_of(x) : nullptr;
    auto found = obj ? chain->node64_of.find(obj) : chain->node64_of.end();
    if (!f || found == chain->node64_of.end()) {
        console_error(obj, "dsp_add64: no perform routine or unknown object");
        return;
    }
    chain->steps.push_back({nullptr, f, x, flags, user, found->second});
}

bool mx::model::is_chain_object(const t_object* x) {
    return x && x->o_class == mx::rt::chain_class();
}

namespace mx::rt {

Chain* build_chain(const ChainConfig& config, const std::vector<Object*>& objects,
                   const SignalGraph& graph, const std::vector<SignalCord>& cords,
                   const std::unordered_map<const Object*, std::size_t>& node_of,
                   ChainReport& report) {
    Wiring w;
    w.node_of = &node_of;
    w.into.resize(objects.size());
    w.outlet_vector.resize(objects.size());
    for (const SignalCord& cord : cords)
        w.into[w.node(cord.dst)].push_back(&cord);

    auto chain = std::make_unique<Chain>(config.vector_size);
    Chain& c = *chain;
    c.config = config;
    c.dsp64.ob.o_class = chain_class();
    c.dsp64.chain = &c;
    set_host_sample_rate(config.sample_rate);

    g_building = &c;
    for (std::size_t at : signal_order(objects, graph)) {
        if (config.width == ChainWidth::Bits32)
            build_object<float>(c, w, objects[at], at, report);
        else
            build_object<double>(c, w, objects[at], at, report);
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

namespace {

// The chain being built, when f with n words may join it.
Chain* chain_taking_32(t_perfroutine f, int n) {
    Chain* c = g_building;
    if (!c || c->config.width != ChainWidth::Bits32 || !f || n < 0) {
        console_post(true, "dsp_add: not building a 32-bit signal chain");
        return nullptr;
    }
    return c;
}

} // namespace

void chain_add32(t_perfroutine f, int n, void** words) {
    Chain* c = chain_taking_32(f, n);
    if (!c) return;
    c->words.push_back(reinterpret_cast<t_int>(f));
    for (int i = 0; i < n; ++i)
        c->words.push_back(reinterpret_cast<t_int>(words[i]));
}

void dsp_add_v(t_perfroutine f, int n, va_list words) {
    model::no_exception_out("dsp_add", [&] {
        Chain* c = chain_taking_32(f, n);
        if (!c) return;
        c->words.push_back(reinterpret_cast<t_int>(f));
        for (int i = 0; i < n; ++i)
            c->words.push_back(va_arg(words, t_int));
    });
}

} // namespace mx::rt
