// The C++ API's patch: objects from box text, cords and the rules they obey,
// messages, feeds and recordings. The signal chain itself lives in chain.cpp.
#include "patch_impl.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

namespace mx {

// Only the search path is set here; classes are looked up along it each time `create` loads one.
Patch::Patch(std::vector<std::string> search_path) : impl_(std::make_unique<Impl>()) {
    impl_->search_path = std::move(search_path);
}

// Audio is stopped first so that no thread still runs the chain, and the chain is dropped before
// the objects it uses are freed; objects go in reverse creation order.
Patch::~Patch() {
    stop_audio();
    impl_->chain.reset();
    for (auto it = impl_->objects.rbegin(); it != impl_->objects.rend(); ++it)
        rt::free_object(*it);
}

// ---- objects and ports ----

Object* Patch::Impl::checked(Object* obj) const {
    // Membership in `node_of` is what makes an object this patch's own; a null pointer or another
    // patch's object throws.
    if (!obj || !node_of.count(obj)) throw HostError("no such object in this patch");
    return obj;
}

std::string Patch::Impl::describe(const Object* obj) const {
    auto found = names.find(obj);
    return found == names.end() ? obj->cls->name : found->second + " (" + obj->cls->name + ")";
}

rt::Outlet& Patch::Impl::outlet(Object* obj, int index) const {
    checked(obj);
    const std::size_t count = obj->outlets.size();
    // `index` is checked as a signed int before the cast, so a negative index throws rather than
    // wrapping to a huge size.
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw HostError(describe(obj) + " has no outlet " + std::to_string(index) + " (it has " +
                        std::to_string(count) + ")");
    return *obj->outlets[static_cast<std::size_t>(index)];
}

void Patch::Impl::require_inlet(Object* obj, int inlet) const {
    checked(obj);
    const std::size_t count = obj->inlets.size();
    if (!model::inlet_exists(obj->inlets, inlet))
        throw HostError(describe(obj) + " has no inlet " + std::to_string(inlet) + " (it has " +
                        std::to_string(count) + ")");
}

void Patch::Impl::require_stopped() const {
    // The audio thread stays joinable even after it ends by reaching its vector limit, so edits
    // are refused until `stop_audio` joins it.
    if (audio.joinable()) throw HostError("stop audio before changing the patch or its chain");
}

Object* Patch::Impl::make(rt::Class* cls, const std::vector<Atom>& args, const std::string& name) {
    Object* made = nullptr;
    // A constructor that fails may still leave a half-made object behind; it is freed here before
    // the throw, so nothing is kept for it.
    const model::Constructed result = rt::construct(cls, args, made);
    if (result != model::Constructed::Made) {
        if (made) rt::free_object(made);
        throw HostError(cls->name + ": the object could not be made" +
                        (result == model::Constructed::NotConverted ? " (see the console)" : ""));
    }
    // `node_of` takes `graph.size()` before `add_node`, so a node number always equals the
    // object's index in `objects`; the cycle message in `add_signal_cord` relies on this when it
    // looks up `objects[cycle[i]]`.
    objects.push_back(made);
    node_of.emplace(made, graph.size());
    graph.add_node();
    if (!name.empty()) names.emplace(made, name);
    chain.reset(); // a new object joins the next chain
    return made;
}

Object* Patch::create(std::string_view box_text, std::string name) {
    impl_->require_stopped();
    // The first whitespace-separated word names the class; the rest of that line becomes the
    // constructor's atoms, so "cycle~ 440" makes a `cycle~` with the single atom 440.
    std::istringstream in{std::string(box_text)};
    std::string class_name;
    if (!(in >> class_name)) throw HostError("empty object box");
    std::string rest;
    std::getline(in, rest);
    return impl_->make(rt::load_class(class_name, impl_->search_path), parse_atoms(rest), name);
}

// ---- cords ----

void Patch::Impl::add_signal_cord(Object* src, int outlet, Object* dst, int inlet) {
    // The graph checks for a cycle before anything is recorded, so a refused cord leaves
    // `signal_cords` and the chain untouched.
    std::vector<std::size_t> cycle = graph.add_edge(node_of.at(src), node_of.at(dst));
    if (!cycle.empty()) {
        // A long cycle is named by its ends: the first and last few objects.
        constexpr std::size_t shown = 8;
        std::string path;
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            // For a 20-object cycle, 20 > 17 holds: objects 0 to 7 are named, then "... (4 more)",
            // and `i` jumps to 11 so the loop resumes at 12 and names 12 to 19.
            if (cycle.size() > 2 * shown + 1 && i == shown) {
                path += " -> ... (" + std::to_string(cycle.size() - 2 * shown) + " more)";
                i = cycle.size() - shown - 1;
                continue;
            }
            const Object* obj = objects[cycle[i]];
            auto found = names.find(obj);
            path += (path.empty() ? "" : " -> ") +
                    (found == names.end() ? obj->cls->name : found->second);
        }
        throw HostError("this cord would close a cycle of signal cords: " + path);
    }
    signal_cords.push_back({src, outlet, dst, inlet});
    chain.reset();
}

void Patch::connect(Object* src, int outlet, Object* dst, int inlet) {
    impl_->require_stopped();
    rt::Outlet& out = impl_->outlet(src, outlet);
    impl_->require_inlet(dst, inlet);
    // A signal outlet may only reach a signal inlet; a message outlet may reach any inlet that
    // exists.
    if (out.signal && !inlet_takes_signal(dst, inlet))
        throw HostError("outlet " + std::to_string(outlet) + " of " + impl_->describe(src) +
                        " carries a signal, but inlet " + std::to_string(inlet) + " of " +
                        impl_->describe(dst) + " takes no signal");
    auto same = [&](const rt::Cord& c) { return c.dst == dst && c.inlet == inlet; };
    // Two cords between the same outlet and the same inlet are refused.
    if (std::any_of(out.cords.begin(), out.cords.end(), same))
        throw HostError("outlet " + std::to_string(outlet) + " of " + impl_->describe(src) +
                        " is already connected to inlet " + std::to_string(inlet) + " of " +
                        impl_->describe(dst));
    // The signal cord goes into the graph before the outlet's cord list, so a cycle refusal throws
    // with `out.cords` unchanged.
    if (out.signal) impl_->add_signal_cord(src, outlet, dst, inlet);
    out.cords.push_back({dst, inlet});
}

// ---- messages ----

void Patch::send(Object* dst, int inlet, std::string_view message_text) {
    send(dst, inlet, parse_message(message_text));
}

void Patch::send(Object* dst, int inlet, const Message& message) {
    // `dispatch` reports failure by returning false rather than throwing; the reason has already
    // gone to the console.
    if (rt::dispatch(impl_->checked(dst), inlet, message)) return;
    // The console line says why; the error names the message, cut short.
    constexpr std::size_t shown = 64;
    std::string text = message.text();
    // Only the text in the exception is cut to 64 bytes; the refused message itself is not
    // changed.
    if (text.size() > shown) text = text.substr(0, shown) + "...";
    throw HostError(impl_->describe(dst) + " refused \"" + text + "\" at inlet " +
                    std::to_string(inlet) + " (see the console)");
}

Patch::AssistText Patch::assist(Object* obj, long direction, long index) {
    impl_->checked(obj);
    const rt::MethodEntry* entry = obj->cls->find(gensym("assist"));
    if (!entry) return {};
    // A buffer full of a marker shows whether the method wrote anything.
    constexpr char marker = 0x5A;
    char buffer[ASSIST_STRING_MAXSIZE];
    std::memset(buffer, marker, sizeof buffer);
    // The `assist` method is called as (record, nullptr, direction, index, buffer).
    reinterpret_cast<void (*)(void*, void*, long, long, char*)>(entry->fn)(
        obj->record, nullptr, direction, index, buffer);
    bool written = std::any_of(buffer, buffer + sizeof buffer, [](char c) { return c != marker; });
    if (!written) return {};
    // `strnlen` stops at the buffer's end when the method wrote no terminating zero.
    return {true, std::string(buffer, strnlen(buffer, sizeof buffer))};
}

void Patch::on_message(Object* src, int outlet, std::function<void(const Message&)> callback) {
    rt::Outlet& out = impl_->outlet(src, outlet);
    // Watchers see only message outlets; a signal outlet throws here.
    if (out.signal)
        throw HostError("outlet " + std::to_string(outlet) + " of " + impl_->describe(src) +
                        " carries a signal, not messages");
    out.watchers.push_back(std::move(callback));
}

// ---- feeds and recordings ----

void Patch::feed(Object* dst, int inlet, std::vector<double> samples) {
    impl_->require_stopped();
    impl_->require_inlet(dst, inlet);
    if (!inlet_takes_signal(dst, inlet))
        throw HostError("inlet " + std::to_string(inlet) + " of " + impl_->describe(dst) +
                        " takes no signal");
    // There is one feed object per fed inlet: the first call makes it and cords it in, and later
    // calls only replace its samples.
    Object*& feed = impl_->feeds[{dst, inlet}];
    if (!feed) {
        feed = impl_->make(rt::feed_class(), {}, {});
        connect(feed, 0, dst, inlet);
    }
    rt::feed_set(feed, std::move(samples));
}

void Patch::record(Object* src, int outlet, SignalSink sink) {
    impl_->require_stopped();
    if (!impl_->outlet(src, outlet).signal)
        throw HostError("outlet " + std::to_string(outlet) + " of " + impl_->describe(src) +
                        " carries no signal");
    // Each call makes a new recorder, so two calls on one outlet give two sinks that both receive
    // the same samples.
    Object* recorder = impl_->make(rt::recorder_class(), {}, {});
    rt::recorder_set_sink(recorder, std::move(sink));
    connect(src, outlet, recorder, 0);
}

void Patch::record(Object* src, int outlet) {
    auto key = std::make_pair(src, outlet);
    // A second call for an outlet already kept does nothing, so samples are never collected twice.
    if (impl_->kept.count(key)) return;
    // A `std::map` node never moves while other entries are added or removed, so the lambda can
    // hold this pointer for as long as the entry exists.
    std::vector<double>* kept = &impl_->kept[key];
    try {
        record(src, outlet, [kept](std::span<const double> v) {
            kept->insert(kept->end(), v.begin(), v.end());
        });
    } catch (...) {
        // The entry is removed again on failure, so a later call is not skipped as though the
        // outlet were already recorded.
        impl_->kept.erase(key);
        throw;
    }
}

const std::vector<double>& Patch::recorded(Object* src, int outlet) const {
    auto found = impl_->kept.find({src, outlet});
    if (found == impl_->kept.end())
        throw HostError("outlet " + std::to_string(outlet) + " is not recorded");
    return found->second;
}

std::vector<double> Patch::take_recorded(Object* src, int outlet) {
    auto found = impl_->kept.find({src, outlet});
    if (found == impl_->kept.end())
        throw HostError("outlet " + std::to_string(outlet) + " is not recorded");
    // Recording goes on after a take: the entry is left empty and the next vectors append to it.
    return std::exchange(found->second, {});
}

// ---- the signal chain ----

void Patch::set_disabled(Object* obj, bool disabled) {
    impl_->checked(obj);
    if (!obj->cls->is_signal) throw HostError(impl_->describe(obj) + " is not a signal object");
    // The flag is stored atomically and there is no `require_stopped` check, so an object can be
    // disabled while audio runs.
    obj->px()->z_disabled.store(disabled ? 1 : 0);
}

const ChainReport& Patch::dsp(const ChainConfig& config) {
    impl_->require_stopped();
    if (config.vector_size < 1 || config.vector_size > 4096)
        throw HostError("vector size must be 1 to 4096, not " + std::to_string(config.vector_size));
    // The old chain is freed before a new one is built, and the report is cleared because
    // `build_chain` fills it in.
    impl_->chain.reset();
    impl_->config = config;
    impl_->report = {};
    impl_->chain.reset(rt::build_chain(config, impl_->objects, impl_->graph, impl_->signal_cords,
                                       impl_->node_of, impl_->report));
    return impl_->report;
}

const ChainReport& Patch::ensure_chain(const ChainConfig& config) {
    // `make` and `add_signal_cord` reset the chain, so after any edit the next run or start
    // rebuilds it with the last config.
    if (!impl_->chain) dsp(config);
    return impl_->report;
}

void Patch::run(std::int64_t vectors) {
    impl_->require_stopped();
    ensure_chain(impl_->config);
    // The vectors run one after another on the calling thread; this call returns only when all of
    // them have run.
    for (std::int64_t v = 0; v < vectors; ++v)
        rt::run_chain(*impl_->chain);
}

void Patch::start_audio(std::int64_t max_vectors) {
    if (impl_->audio.joinable()) throw HostError("audio is already running");
    ensure_chain(impl_->config);
    impl_->audio_stop.store(false);
    impl_->audio_vectors.store(0);
    // The thread gets the raw `Impl` pointer; this is sound because the destructor calls
    // `stop_audio` before `Impl` is destroyed. A negative `max_vectors` runs until stopped.
    impl_->audio = std::thread([impl = impl_.get(), max_vectors] {
        std::int64_t done = 0;
        while (!impl->audio_stop.load(std::memory_order_acquire) &&
               (max_vectors < 0 || done < max_vectors)) {
            rt::run_chain(*impl->chain);
            // The count is published with release ordering after each vector, and the acquire load
            // in `stop_audio` reads the final value after the join.
            impl->audio_vectors.store(++done, std::memory_order_release);
        }
    });
}

std::int64_t Patch::stop_audio() {
    // When audio is not running this returns 0 and does nothing.
    if (!impl_->audio.joinable()) return 0;
    impl_->audio_stop.store(true, std::memory_order_release);
    impl_->audio.join();
    return impl_->audio_vectors.load(std::memory_order_acquire);
}

// ---- what tools ask about objects ----

void* Patch::record_of(Object* obj) const {
    return impl_->checked(obj)->record;
}

std::string Patch::class_name(Object* obj) const {
    return impl_->checked(obj)->cls->name;
}

int Patch::inlet_count(Object* obj) const {
    return static_cast<int>(impl_->checked(obj)->inlets.size());
}

int Patch::outlet_count(Object* obj) const {
    return static_cast<int>(impl_->checked(obj)->outlets.size());
}

bool Patch::inlet_takes_signal(Object* obj, int inlet) const {
    impl_->checked(obj);
    // Only a signal class has signal inlets, and they are the first `signal_inlets` inlets; an
    // index at or beyond that count, or a negative one, is false.
    return obj->cls->is_signal && inlet >= 0 && inlet < obj->signal_inlets;
}

bool Patch::outlet_is_signal(Object* obj, int outlet) const {
    return impl_->outlet(obj, outlet).signal;
}

bool Patch::is_signal_object(Object* obj) const {
    return impl_->checked(obj)->cls->is_signal;
}

bool Patch::has_method(Object* obj, std::string_view selector) const {
    // The selector is interned with `gensym` and looked up in the class's method table; an unknown
    // selector gives false.
    return impl_->checked(obj)->cls->find(gensym(std::string(selector).c_str())) != nullptr;
}

} // namespace mx
