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
    console_post(false, model::post_line(x, format, args));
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

void object_dsp_setup(t_pxobject* x, long nsignals) {
    if (!x) {
        console_post(true, "z_dsp_setup: no object; no signal inlets made");
        return;
    }
    Object* obj = object_of(x);
    std::string why;
    if (!model::add_signal_inlets(obj->inlets, nsignals, true, why)) {
        console_error(obj, why);
        return;
    }
    x->z_in = nsignals;
    obj->signal_inlets = nsignals;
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
