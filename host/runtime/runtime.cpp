// Process-wide host state: symbols, the console, the classes of the "box"
// name space and the sample rate.
#include "runtime.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace mx {
namespace {

// The console keeps only the latest lines, each cut to a length, so a long
// session that posts without end stays in the same memory; a sink sees every
// line whole.
constexpr std::size_t console_history_lines = 10000;
constexpr std::size_t console_history_line_bytes = 1024;

struct Console {
    std::mutex lock;
    std::deque<ConsoleLine> lines;
    std::function<void(const ConsoleLine&)> sink;
};
Console& console() {
    static Console c;
    return c;
}

std::unordered_map<std::string, rt::Class*>& box_classes() {
    static std::unordered_map<std::string, rt::Class*> classes;
    return classes;
}

std::atomic<double> g_sample_rate{44100.0};
thread_local Object* g_last_allocated = nullptr;

} // namespace

std::vector<ConsoleLine> console_lines() {
    std::lock_guard<std::mutex> hold(console().lock);
    return {console().lines.begin(), console().lines.end()};
}

void console_clear() {
    std::lock_guard<std::mutex> hold(console().lock);
    console().lines.clear();
}

void console_set_sink(std::function<void(const ConsoleLine&)> sink) {
    std::lock_guard<std::mutex> hold(console().lock);
    console().sink = std::move(sink);
}

void set_host_sample_rate(double sr) {
    g_sample_rate.store(sr, std::memory_order_relaxed);
}

Object* object_of(const void* record) {
    auto* header = static_cast<const t_object*>(record);
    return static_cast<Object*>(header->o_host);
}

void Object::ensure_inlet(std::size_t n) {
    if (inlets.size() <= n) inlets.resize(n + 1);
}

namespace rt {

void console_post(bool error, std::string text) {
    std::lock_guard<std::mutex> hold(console().lock);
    ConsoleLine line{error, std::move(text)};
    if (console().sink) console().sink(line);
    if (line.text.size() > console_history_line_bytes) {
        line.text.resize(console_history_line_bytes);
        line.text += "...";
    }
    auto& lines = console().lines;
    if (lines.size() == console_history_lines) lines.pop_front();
    lines.push_back(std::move(line));
}

void console_postv(t_object* x, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line;
    if (x && x->o_class) line = x->o_class->name + ": ";
    line += text;
    console_post(false, std::move(line));
}

void console_error(const Object* obj, const std::string& text) {
    console_post(true, obj && obj->cls ? obj->cls->name + ": " + text : text);
}

Class* find_box_class(const std::string& name) {
    auto found = box_classes().find(name);
    return found == box_classes().end() ? nullptr : found->second;
}

void register_box_class(Class* c) {
    box_classes()[c->name] = c;
    note_registered_class(c->name);
}

double host_sample_rate() {
    return g_sample_rate.load(std::memory_order_relaxed);
}

Object* take_last_allocated() {
    Object* obj = g_last_allocated;
    g_last_allocated = nullptr;
    return obj;
}

void note_allocated(Object* obj) {
    g_last_allocated = obj;
}

void object_dsp_setup(t_pxobject* x, long nsignals) {
    if (!x || nsignals < 0) {
        console_error(
            x ? object_of(x) : nullptr,
            "z_dsp_setup: " +
                (x ? std::to_string(nsignals) + " signal inlets" : std::string("no object")) +
                "; no signal inlets made");
        return;
    }
    Object* obj = object_of(x);
    x->z_in = nsignals;
    obj->signal_inlets = nsignals;
    for (long i = 0; i < nsignals; ++i) {
        obj->ensure_inlet(static_cast<std::size_t>(i));
        obj->inlets[static_cast<std::size_t>(i)] = {i == 0 ? InletKind::Left : InletKind::Signal,
                                                    true};
    }
}

void free_object(Object* obj) {
    if (!obj) return;
    if (obj->cls && obj->cls->mfree)
        reinterpret_cast<void (*)(void*)>(obj->cls->mfree)(obj->record);
    std::free(obj->record);
    delete obj;
}

} // namespace rt

// The shared object model's refusals go to the console as errors.
void model::report_misuse(const std::string& text) {
    rt::console_post(true, text);
}

} // namespace mx
