// The inside of a Patch: its objects, their cords and the signal chain built
// from them. Shared by patch.cpp (edits, the patch's rules), chain.cpp (the
// chain) and signal_taps.cpp (the objects that feed and record signals).
#pragma once

#include "runtime.h"

#include <atomic>
#include <list>
#include <thread>
#include <unordered_map>

namespace mx {

namespace rt {

struct SignalCord {
    Object* src = nullptr;
    int outlet = 0;
    Object* dst = nullptr;
    int inlet = 0;
};

// The signal cords of a patch as a graph over its objects (by node number,
// in creation order), which refuses a cord that would close a cycle.
class SignalGraph {
  public:
    void add_node();
    // Adds a cord src -> dst. When it would close a cycle, adds nothing and
    // returns the cycle as src, dst, ..., src.
    std::vector<std::size_t> add_edge(std::size_t src, std::size_t dst);
    // The destinations of a node's cords, in the order the cords were made.
    const std::vector<std::size_t>& successors(std::size_t node) const { return out_[node]; }
    std::size_t size() const { return out_.size(); }

  private:
    std::vector<std::vector<std::size_t>> out_, in_;
    // Search state, kept between searches so that a check allocates nothing.
    std::vector<unsigned> forward_mark_, backward_mark_;
    std::vector<std::size_t> forward_parent_, backward_parent_;
    unsigned epoch_ = 0;
};

struct Chain; // a built signal chain (chain.cpp)

struct ChainDeleter {
    void operator()(Chain* c) const;
};

// Builds the chain of the signal objects along the cords (each listed under
// its destination object's node, in the order they were made).
Chain* build_chain(const ChainConfig& config, const std::vector<Object*>& objects,
                   const SignalGraph& graph, const std::vector<SignalCord>& cords,
                   const std::unordered_map<const Object*, std::size_t>& node_of,
                   ChainReport& report);
void run_chain(Chain& chain);

// The objects behind Patch::feed and Patch::record (signal_taps.cpp).
t_class* feed_class();
t_class* recorder_class();
void feed_set(Object* feed, std::vector<double> samples);
void recorder_set_sink(Object* recorder, SignalSink sink);

} // namespace rt

struct Patch::Impl {
    std::vector<std::string> search_path;
    std::vector<Object*> objects; // owned, in creation order
    std::unordered_map<const Object*, std::size_t> node_of;
    std::unordered_map<const Object*, std::string> names;
    rt::SignalGraph graph;
    std::vector<rt::SignalCord> signal_cords;         // in the order they were made
    std::map<std::pair<Object*, int>, Object*> feeds; // by fed inlet
    // The samples kept for Patch::record(src, outlet), by outlet.
    std::map<std::pair<Object*, int>, std::vector<double>> kept;
    ChainConfig config;
    ChainReport report;
    std::unique_ptr<rt::Chain, rt::ChainDeleter> chain;
    std::thread audio;
    std::atomic<bool> audio_stop{false};
    std::atomic<std::int64_t> audio_vectors{0};

    Object* checked(Object* obj) const;
    void require_stopped() const;
    rt::Outlet& outlet(Object* obj, int index) const;
    void require_inlet(Object* obj, int inlet) const;
    std::string describe(const Object* obj) const; // "f (duvane~)", or "duvane~" when unnamed
    Object* make(rt::Class* cls, const std::vector<Atom>& args, const std::string& name);
    void add_signal_cord(Object* src, int outlet, Object* dst, int inlet);
};

} // namespace mx
