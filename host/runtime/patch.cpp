// The C++ API's patch: objects from box text, cords, messages, feeds and
// recordings. The signal chain itself lives in chain.cpp.
#include "patch_impl.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

namespace mx {

Patch::Patch(std::vector<std::string> search_path) : impl_(std::make_unique<Impl>()) {
    impl_->search_path = std::move(search_path);
}

Patch::~Patch() {
    stop_audio();
    impl_->chain.reset();
    for (auto it = impl_->objects.rbegin(); it != impl_->objects.rend(); ++it)
        rt::free_object(*it);
}

Object* Patch::Impl::checked(Object* obj) const {
    if (!obj || std::find(objects.begin(), objects.end(), obj) == objects.end())
        throw HostError("no such object in this patch");
    return obj;
}

rt::Outlet& Patch::Impl::outlet(Object* obj, int index) const {
    checked(obj);
    if (index < 0 || static_cast<std::size_t>(index) >= obj->outlets.size())
        throw HostError(obj->cls->name + " has no outlet " + std::to_string(index));
    return *obj->outlets[static_cast<std::size_t>(index)];
}

void Patch::Impl::require_stopped() const {
    if (audio.joinable()) throw HostError("stop audio before changing the patch or its chain");
}

Object* Patch::create(std::string_view box_text) {
    impl_->require_stopped();
    std::istringstream in{std::string(box_text)};
    std::string name;
    if (!(in >> name)) throw HostError("empty object box");
    std::string rest;
    std::getline(in, rest);
    std::vector<Atom> atoms = parse_atoms(rest);

    rt::Class* cls = rt::load_class(name, impl_->search_path);
    rt::take_last_allocated();
    void* record = nullptr;
    bool converted = rt::construct(cls, atoms, &record);
    Object* made = rt::take_last_allocated();
    if (!converted || !record || !made || made->record != record) {
        if (made) rt::free_object(made);
        throw HostError(name + ": the object could not be made" +
                        (converted ? "" : " (see the console)"));
    }
    impl_->objects.push_back(made);
    impl_->chain.reset(); // a new object joins the next chain
    return made;
}

void Patch::connect(Object* src, int outlet, Object* dst, int inlet) {
    impl_->require_stopped();
    rt::Outlet& out = impl_->outlet(src, outlet);
    impl_->checked(dst);
    if (inlet < 0 || static_cast<std::size_t>(inlet) >= dst->inlets.size() ||
        !dst->inlets[static_cast<std::size_t>(inlet)].exists)
        throw HostError(dst->cls->name + " has no inlet " + std::to_string(inlet));
    if (out.signal) {
        if (!inlet_takes_signal(dst, inlet))
            throw HostError("inlet " + std::to_string(inlet) + " of " + dst->cls->name +
                            " takes no signal");
        impl_->signal_cords.push_back({src, outlet, dst, inlet});
        impl_->chain.reset();
    } else {
        out.cords.push_back({dst, inlet});
    }
}

bool Patch::send(Object* dst, int inlet, std::string_view message_text) {
    return send(dst, inlet, parse_message(message_text));
}

bool Patch::send(Object* dst, int inlet, const Message& message) {
    return rt::dispatch(impl_->checked(dst), inlet, message);
}

Patch::AssistText Patch::assist(Object* obj, long direction, long index) {
    impl_->checked(obj);
    const rt::MethodEntry* entry = obj->cls->find(gensym("assist"));
    if (!entry) return {};
    // A buffer full of a marker shows whether the method wrote anything.
    constexpr char marker = 0x5A;
    char buffer[ASSIST_STRING_MAXSIZE];
    std::memset(buffer, marker, sizeof buffer);
    reinterpret_cast<void (*)(void*, void*, long, long, char*)>(entry->fn)(
        obj->record, nullptr, direction, index, buffer);
    bool written = std::any_of(buffer, buffer + sizeof buffer, [](char c) { return c != marker; });
    if (!written) return {};
    return {true, std::string(buffer, strnlen(buffer, sizeof buffer))};
}

void Patch::on_message(Object* src, int outlet, std::function<void(const Message&)> callback) {
    rt::Outlet& out = impl_->outlet(src, outlet);
    if (out.signal)
        throw HostError("outlet " + std::to_string(outlet) + " of " + src->cls->name +
                        " carries a signal, not messages");
    out.watchers.push_back(std::move(callback));
}

void Patch::feed(Object* dst, int inlet, std::vector<double> samples) {
    impl_->require_stopped();
    impl_->checked(dst);
    if (!inlet_takes_signal(dst, inlet))
        throw HostError("inlet " + std::to_string(inlet) + " of " + dst->cls->name +
                        " takes no signal");
    for (auto& f : impl_->feeds)
        if (f.dst == dst && f.inlet == inlet) {
            f.samples = std::move(samples);
            f.position = 0;
            return;
        }
    impl_->feeds.push_back({dst, inlet, std::move(samples), 0});
    impl_->chain.reset(); // connection counts change
}

void Patch::record(Object* src, int outlet) {
    impl_->require_stopped();
    rt::Outlet& out = impl_->outlet(src, outlet);
    if (!out.signal)
        throw HostError("outlet " + std::to_string(outlet) + " of " + src->cls->name +
                        " carries no signal");
    for (auto& r : impl_->recordings)
        if (r.src == src && r.outlet == outlet) return;
    impl_->recordings.push_back({src, outlet, {}});
}

rt::Recording* Patch::Impl::recording(Object* src, int outlet) {
    for (auto& r : recordings)
        if (r.src == src && r.outlet == outlet) return &r;
    return nullptr;
}

const std::vector<double>& Patch::recorded(Object* src, int outlet) const {
    if (rt::Recording* r = impl_->recording(src, outlet)) return r->samples;
    throw HostError("outlet " + std::to_string(outlet) + " is not recorded");
}

std::vector<double> Patch::take_recorded(Object* src, int outlet) {
    if (rt::Recording* r = impl_->recording(src, outlet)) return std::exchange(r->samples, {});
    throw HostError("outlet " + std::to_string(outlet) + " is not recorded");
}

void Patch::set_disabled(Object* obj, bool disabled) {
    impl_->checked(obj);
    if (!obj->cls->is_signal) throw HostError(obj->cls->name + " is not a signal object");
    obj->px()->z_disabled.store(disabled ? 1 : 0);
}

void Patch::dsp(const ChainConfig& config) {
    impl_->require_stopped();
    if (config.vector_size < 1 || config.vector_size > 4096)
        throw HostError("vector size must be 1 to 4096, not " + std::to_string(config.vector_size));
    impl_->chain.reset();
    impl_->config = config;
    impl_->chain.reset(rt::build_chain(config, impl_->objects, impl_->signal_cords, impl_->feeds));
}

void Patch::run(long vectors) {
    impl_->require_stopped();
    if (!impl_->chain) dsp(impl_->config);
    for (long v = 0; v < vectors; ++v)
        rt::run_chain(*impl_->chain, impl_->recordings);
}

void Patch::start_audio(long max_vectors) {
    if (impl_->audio.joinable()) throw HostError("audio is already running");
    if (!impl_->chain) dsp(impl_->config);
    impl_->audio_stop.store(false);
    impl_->audio_vectors.store(0);
    impl_->audio = std::thread([impl = impl_.get(), max_vectors] {
        long done = 0;
        while (!impl->audio_stop.load(std::memory_order_acquire) &&
               (max_vectors < 0 || done < max_vectors)) {
            rt::run_chain(*impl->chain, impl->recordings);
            impl->audio_vectors.store(++done, std::memory_order_release);
        }
    });
}

long Patch::stop_audio() {
    if (!impl_->audio.joinable()) return 0;
    impl_->audio_stop.store(true, std::memory_order_release);
    impl_->audio.join();
    return impl_->audio_vectors.load(std::memory_order_acquire);
}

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
    return obj->cls->is_signal && inlet >= 0 && inlet < obj->signal_inlets;
}

bool Patch::outlet_is_signal(Object* obj, int outlet) const {
    return impl_->outlet(obj, outlet).signal;
}

bool Patch::is_signal_object(Object* obj) const {
    return impl_->checked(obj)->cls->is_signal;
}

bool Patch::has_method(Object* obj, std::string_view selector) const {
    return impl_->checked(obj)->cls->find(gensym(std::string(selector).c_str())) != nullptr;
}

} // namespace mx
