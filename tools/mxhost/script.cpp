#include "script.h"

#include "duration.h"
#include "progress.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

namespace mxhost {
namespace {

// Samples per run chunk (whole vectors, at least one): recordings reach the
// disk after each chunk, so memory stays small however long the run.
constexpr long chunk_samples = 16384;

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int) {
    g_interrupted = 1;
}

// Ctrl-C during a run stops it between two chunks, so the files are closed
// whole; outside runs it acts as usual.
class InterruptWatch {
  public:
    InterruptWatch() {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptWatch() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

  private:
    struct sigaction previous_ {};
};

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        if (w[0] == '#') break; // a comment runs to the end of the line
        words.push_back(w);
    }
    return words;
}

std::string joined(const std::vector<std::string>& words, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i)
        out += (i > from ? " " : "") + words[i];
    return out;
}

bool parse_int(const std::string& text, int& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

void expect_words(const std::vector<std::string>& w, std::size_t count, const char* form) {
    if (w.size() != count) throw ScriptError(std::string("expected: ") + form);
}

} // namespace

Runner::Runner(const Options& options) : options_(options), patch_(options.search_path) {}

Runner::~Runner() {
    try {
        write_recordings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mxhost: %s\n", e.what());
    }
}

void Runner::execute(const std::string& line, int line_number) {
    Words w = words_of(line);
    if (w.empty()) return;
    const std::string& cmd = w[0];
    if (options_.check_only && check_skips(w)) return;
    if (cmd == "new")
        cmd_new(w, line_number);
    else if (cmd == "connect")
        cmd_connect(w);
    else if (cmd == "send")
        cmd_send(w);
    else if (cmd == "record")
        cmd_record(w);
    else if (cmd == "print")
        cmd_print(w);
    else if (cmd == "assist")
        cmd_assist(w);
    else if (cmd == "disable" || cmd == "enable")
        cmd_enable(w, cmd == "enable");
    else if (cmd == "dsp") {
        expect_words(w, 1, "dsp");
        build_chain();
    } else if (cmd == "run")
        cmd_run(w);
    else
        throw ScriptError("unknown command \"" + cmd +
                          "\" (new, connect, send, record, print, assist, disable, enable, dsp, "
                          "run)");
}

// Checking a script makes its objects and cords and nothing else: the
// commands that would build, run, send, record or print are skipped once the
// object they name is known to exist.
bool Runner::check_skips(const Words& w) const {
    static const std::set<std::string> skipped{"send",    "record", "print", "assist",
                                               "disable", "enable", "dsp",   "run"};
    if (!skipped.count(w[0])) return false;
    if (w[0] != "dsp" && w[0] != "run" && w.size() > 1) box(w[1]);
    return true;
}

// ---- objects and ports ----

const Runner::Box& Runner::box(const std::string& name) const {
    auto found = boxes_.find(name);
    if (found == boxes_.end()) throw ScriptError("no object named \"" + name + "\"");
    return found->second;
}

std::string Runner::describe(const std::string& name) const {
    return name + " (" + box(name).cls + ")";
}

int Runner::outlet_of(const std::string& name, const std::string& text) const {
    const Box& b = box(name);
    int n = 0;
    if (!parse_int(text, n)) throw ScriptError("\"" + text + "\" is not an outlet number");
    int count = patch_.outlet_count(b.obj);
    if (n < 0 || n >= count)
        throw ScriptError(describe(name) + " has no outlet " + text + " (it has " +
                          std::to_string(count) + ")");
    return n;
}

int Runner::inlet_of(const std::string& name, const std::string& text) const {
    const Box& b = box(name);
    int n = 0;
    if (!parse_int(text, n)) throw ScriptError("\"" + text + "\" is not an inlet number");
    int count = patch_.inlet_count(b.obj);
    if (n < 0 || n >= count)
        throw ScriptError(describe(name) + " has no inlet " + text + " (it has " +
                          std::to_string(count) + ")");
    return n;
}

void Runner::cmd_new(const Words& w, int line_number) {
    if (w.size() < 3) throw ScriptError("expected: new NAME CLASS [ARGS...]");
    const std::string& name = w[1];
    if (boxes_.count(name))
        throw ScriptError("an object named \"" + name + "\" exists already (line " +
                          std::to_string(boxes_.at(name).line) + ")");
    mx::Object* obj = patch_.create(joined(w, 2));
    boxes_[name] = {obj, patch_.class_name(obj), line_number};
    chain_built_ = false; // the host rebuilds its chain for a new object
}

// ---- cords and messages ----

// A signal cord from `src` to `dst` must not close a loop: follow the cords
// out of `dst` and see whether they come back to `src`.
void Runner::check_no_cycle(const std::string& src, const std::string& dst) const {
    std::vector<std::string> path{dst};
    std::set<std::string> seen;
    std::function<bool(const std::string&)> reaches_src = [&](const std::string& at) {
        if (at == src) return true;
        if (!seen.insert(at).second) return false;
        auto [begin, end] = signal_cords_.equal_range(at);
        for (auto it = begin; it != end; ++it) {
            path.push_back(it->second);
            if (reaches_src(it->second)) return true;
            path.pop_back();
        }
        return false;
    };
    if (!reaches_src(dst)) return;
    std::string loop = src;
    for (const auto& name : path)
        loop += " -> " + name;
    throw ScriptError("this cord would close a cycle of signal cords: " + loop);
}

void Runner::cmd_connect(const Words& w) {
    expect_words(w, 5, "connect SRC OUTLET DST INLET");
    const std::string &src = w[1], &dst = w[3];
    int outlet = outlet_of(src, w[2]);
    int inlet = inlet_of(dst, w[4]);
    mx::Object* from = box(src).obj;
    mx::Object* to = box(dst).obj;
    bool signal = patch_.outlet_is_signal(from, outlet);
    if (signal && !patch_.inlet_takes_signal(to, inlet))
        throw ScriptError("outlet " + w[2] + " of " + describe(src) +
                          " carries a signal, but inlet " + w[4] + " of " + describe(dst) +
                          " takes no signal");
    if (signal) check_no_cycle(src, dst);
    patch_.connect(from, outlet, to, inlet);
    if (signal) {
        signal_cords_.emplace(src, dst);
        chain_built_ = false;
    }
}

void Runner::cmd_send(const Words& w) {
    if (w.size() < 4) throw ScriptError("expected: send NAME INLET ATOMS...");
    int inlet = inlet_of(w[1], w[2]);
    // A message the object refuses is posted to the console; the script goes on.
    patch_.send(box(w[1]).obj, inlet, joined(w, 3));
}

void Runner::cmd_print(const Words& w) {
    expect_words(w, 3, "print NAME OUTLET");
    int outlet = outlet_of(w[1], w[2]);
    if (patch_.outlet_is_signal(box(w[1]).obj, outlet))
        throw ScriptError("outlet " + w[2] + " of " + describe(w[1]) +
                          " carries a signal: record it instead");
    std::string prefix = w[1] + " " + w[2] + ": ";
    patch_.on_message(box(w[1]).obj, outlet, [prefix](const mx::Message& m) {
        std::string line = prefix + m.text() + "\n";
        std::fputs(line.c_str(), stdout);
    });
}

void Runner::cmd_assist(const Words& w) {
    expect_words(w, 4, "assist NAME inlet|outlet N");
    const Box& b = box(w[1]);
    long direction = 0;
    if (w[2] == "inlet")
        direction = ASSIST_INLET;
    else if (w[2] == "outlet")
        direction = ASSIST_OUTLET;
    else
        throw ScriptError("assist asks for an inlet or an outlet, not \"" + w[2] + "\"");
    int index = 0;
    if (!parse_int(w[3], index)) throw ScriptError("\"" + w[3] + "\" is not a port number");
    mx::Patch::AssistText text = patch_.assist(b.obj, direction, index);
    std::string line = w[1] + " " + w[2] + " " + w[3] + ": " +
                       (text.written ? text.text : std::string("(no assist text)")) + "\n";
    std::fputs(line.c_str(), stdout);
}

void Runner::cmd_enable(const Words& w, bool enable) {
    expect_words(w, 2, enable ? "enable NAME" : "disable NAME");
    const Box& b = box(w[1]);
    if (!patch_.is_signal_object(b.obj))
        throw ScriptError(describe(w[1]) + " is not a signal object");
    patch_.set_disabled(b.obj, !enable);
}

// ---- recordings ----

void Runner::cmd_record(const Words& w) {
    if (w.size() < 4) throw ScriptError("expected: record NAME OUTLET FILE");
    int outlet = outlet_of(w[1], w[2]);
    mx::Object* obj = box(w[1]).obj;
    if (!patch_.outlet_is_signal(obj, outlet))
        throw ScriptError("outlet " + w[2] + " of " + describe(w[1]) +
                          " carries messages: print it instead");
    std::string name = joined(w, 3);
    if (!recording_extension_known(name))
        throw ScriptError("cannot record into \"" + name + "\": the name must end in .wav or .txt");
    std::filesystem::path path(name);
    if (path.is_relative() && options_.out_dir != ".")
        path = std::filesystem::path(options_.out_dir) / path;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::string key =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
    if (!recording_paths_.insert(key.empty() ? path.string() : key).second)
        throw ScriptError(path.string() + " is already being recorded");
    auto file = open_recording(path.string(), options_.chain.sample_rate);
    patch_.record(obj, outlet);
    for (Tap& t : taps_)
        if (t.obj == obj && t.outlet == outlet) {
            t.files.push_back(std::move(file));
            return;
        }
    Tap& t = taps_.emplace_back();
    t.obj = obj;
    t.outlet = outlet;
    t.files.push_back(std::move(file));
}

void Runner::write_recordings() {
    for (Tap& t : taps_) {
        std::vector<double> samples = patch_.take_recorded(t.obj, t.outlet);
        for (auto& f : t.files)
            f->write(samples);
    }
}

// ---- the signal chain ----

void Runner::build_chain() {
    bool bits32 = options_.chain.width == mx::ChainWidth::Bits32;
    const char* selector = bits32 ? "dsp" : "dsp64";
    for (const auto& [name, b] : boxes_)
        if (patch_.is_signal_object(b.obj) && !patch_.has_method(b.obj, selector))
            throw ScriptError(describe(name) + ", made on line " + std::to_string(b.line) +
                              ", has no method for the " + (bits32 ? "32" : "64") +
                              "-bit signal chain (\"" + selector + "\"); try --chain " +
                              (bits32 ? "64" : "32"));
    patch_.dsp(options_.chain);
    chain_built_ = true;
}

void Runner::cmd_run(const Words& w) {
    expect_words(w, 2, "run DURATION");
    const mx::ChainConfig& c = options_.chain;
    std::optional<long> vectors = duration_to_vectors(w[1], c.sample_rate, c.vector_size);
    if (!vectors)
        throw ScriptError("\"" + w[1] +
                          "\" is not a duration: write 2s, 500ms, 1024 (samples) or 10v (vectors)");
    if (!chain_built_) build_chain();

    long per_chunk = std::max(1L, chunk_samples / c.vector_size);
    double seconds_per_vector = static_cast<double>(c.vector_size) / c.sample_rate;
    Progress progress(static_cast<double>(*vectors) * seconds_per_vector);
    InterruptWatch interrupt;
    auto start = std::chrono::steady_clock::now();
    for (long done = 0; done < *vectors;) {
        long n = std::min(per_chunk, *vectors - done);
        patch_.run(n);
        done += n;
        rendered_seconds_ += static_cast<double>(n) * seconds_per_vector;
        write_recordings();
        auto now = std::chrono::steady_clock::now();
        busy_seconds_ += std::chrono::duration<double>(now - start).count();
        start = now;
        if (g_interrupted) throw ScriptError("interrupted");
        progress.update(static_cast<double>(done) * seconds_per_vector);
    }
}

std::string Runner::stats() const {
    char text[160];
    if (rendered_seconds_ == 0.0) return "rendered no audio";
    if (busy_seconds_ > 0.0)
        std::snprintf(text, sizeof text, "rendered %.3f s of audio in %.3f s (%.0fx real time)",
                      rendered_seconds_, busy_seconds_, rendered_seconds_ / busy_seconds_);
    else
        std::snprintf(text, sizeof text, "rendered %.3f s of audio", rendered_seconds_);
    return text;
}

// ---- the script ----

namespace {

// A line longer than this is not a script line; it is skipped whole.
constexpr std::size_t max_line_bytes = std::size_t{1} << 20;
// A word of an error message longer than this is cut (a huge token echoed).
constexpr std::size_t max_echoed_word = 200;

// Reads lines ended by "\n", "\r\n" or a lone "\r". A "\n" right after a
// "\r" is left for the next call to skip, so a terminal is never waited on
// for a character that may not come.
class LineReader {
  public:
    explicit LineReader(std::istream& in) : in_(in) {}

    // The next line, or false at the end. Sets `too_long` for a line beyond
    // max_line_bytes (its text is then empty).
    bool next(std::string& line, bool& too_long) {
        line.clear();
        too_long = false;
        bool any = false;
        for (int c; (c = in_.get()) != std::char_traits<char>::eof();) {
            bool after_cr = after_cr_;
            after_cr_ = false;
            if (c == '\n' && after_cr && !any) continue; // the rest of "\r\n"
            any = true;
            if (c == '\n') break;
            if (c == '\r') {
                after_cr_ = true;
                break;
            }
            if (line.size() < max_line_bytes)
                line.push_back(static_cast<char>(c));
            else
                too_long = true;
        }
        if (too_long) line.clear();
        if (!any) return false;
        // A byte-order mark some editors put before the first line.
        if (first_ && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first_ = false;
        return true;
    }

  private:
    std::istream& in_;
    bool after_cr_ = false;
    bool first_ = true;
};

// Error text as shown on a terminal: control characters (a NUL among them)
// written as \xNN, and each overlong word cut, so what the script held is
// visible and bounded.
std::string printable_error(const std::string& text) {
    std::string out;
    std::size_t word = 0;
    bool cut = false;
    for (unsigned char c : text) {
        if (c == ' ') {
            word = 0;
            cut = false;
        } else if (++word > max_echoed_word) {
            if (!cut) out += "...";
            cut = true;
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Whether standard output still takes what is written to it.
bool stdout_failed() {
    return std::fflush(stdout) != 0 || std::ferror(stdout);
}

} // namespace

int run_script(std::istream& in, const std::string& name, Runner& runner, bool keep_going) {
    int status = 0;
    int number = 0;
    LineReader reader(in);
    std::string line;
    for (bool too_long = false; reader.next(line, too_long);) {
        ++number;
        std::string error;
        if (too_long)
            error = "this line is longer than " + std::to_string(max_line_bytes) +
                    " bytes: is this a script?";
        else if (line.find('\0') != std::string::npos)
            error = "this line holds a NUL byte: is this a script? (" +
                    (line.size() > 80 ? line.substr(0, 80) + "..." : line) + ")";
        else
            try {
                runner.execute(line, number);
            } catch (const std::exception& e) {
                error = e.what();
            }
        if (stdout_failed()) {
            std::fprintf(stderr, "mxhost: cannot write standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
        if (error.empty()) continue;
        std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), number, printable_error(error).c_str());
        status = 1;
        if (!keep_going) break;
    }
    return status;
}

int list_script(std::istream& in, const std::string& command) {
    LineReader reader(in);
    std::set<std::string> listed;
    std::string line;
    for (bool too_long = false; reader.next(line, too_long);) {
        std::vector<std::string> w = words_of(line);
        if (too_long || w.empty() || w[0] != command) continue;
        // Lines too short to be carried out are the runner's to report.
        std::size_t first = command == "new" ? 2 : 3;
        if (w.size() <= first) continue;
        std::string item = command == "new" ? w[2] : joined(w, 3);
        if (listed.insert(item).second) std::printf("%s\n", item.c_str());
    }
    if (stdout_failed()) {
        std::fprintf(stderr, "mxhost: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace mxhost
