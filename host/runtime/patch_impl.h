// The inside of a Patch: its objects, cords, feeds, recordings and the signal
// chain built from them. Shared by patch.cpp and chain.cpp.
#pragma once

#include "runtime.h"

#include <atomic>
#include <list>
#include <thread>

namespace mx {

namespace rt {

struct SignalCord {
    Object* src = nullptr;
    int outlet = 0;
    Object* dst = nullptr;
    int inlet = 0;
};

// Samples played into a signal inlet, then zeros.
struct Feed {
    Object* dst = nullptr;
    int inlet = 0;
    std::vector<double> samples;
    std::size_t position = 0;
};

struct Recording {
    Object* src = nullptr;
    int outlet = 0;
    std::vector<double> samples;
};

struct Chain; // a built signal chain (chain.cpp)

Chain* build_chain(const ChainConfig& config, const std::vector<Object*>& objects,
                   const std::vector<SignalCord>& cords, std::list<Feed>& feeds);
void run_chain(Chain& chain, std::list<Recording>& recordings);
void destroy_chain(Chain* chain);

struct ChainDeleter {
    void operator()(Chain* c) const { destroy_chain(c); }
};

} // namespace rt

struct Patch::Impl {
    std::vector<std::string> search_path;
    std::vector<Object*> objects; // owned, in creation order
    std::vector<rt::SignalCord> signal_cords;
    std::list<rt::Feed> feeds;           // stable addresses for the chain
    std::list<rt::Recording> recordings; // stable addresses for the chain
    ChainConfig config;
    std::unique_ptr<rt::Chain, rt::ChainDeleter> chain;
    std::thread audio;
    std::atomic<bool> audio_stop{false};
    std::atomic<long> audio_vectors{0};

    Object* checked(Object* obj) const;
    void require_stopped() const;
    rt::Recording* recording(Object* src, int outlet);
    rt::Outlet& outlet(Object* obj, int index) const;
};

} // namespace mx
