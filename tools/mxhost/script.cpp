#include "script.h"

#include "duration.h"
#include "interrupt.h"
#include "progress.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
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
        require_sounding(patch_.dsp(options_.chain));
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
    mx::Object* obj = patch_.create(joined(w, 2), name);
    boxes_[name] = {obj, patch_.class_name(obj), line_number};
}

// ---- cords and messages ----

void Runner::cmd_connect(const Words& w) {
    expect_words(w, 5, "connect SRC OUTLET DST INLET");
    int outlet = outlet_of(w[1], w[2]);
    int inlet = inlet_of(w[3], w[4]);
    // The patch refuses what it cannot take, naming the objects as named here.
    patch_.connect(box(w[1]).obj, outlet, box(w[3]).obj, inlet);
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
    int index = 0;
    if (w[2] == "inlet") {
        direction = ASSIST_INLET;
        index = inlet_of(w[1], w[3]);
    } else if (w[2] == "outlet") {
        direction = ASSIST_OUTLET;
        index = outlet_of(w[1], w[3]);
    } else {
        throw ScriptError("assist asks for an inlet or an outlet, not \"" + w[2] + "\"");
    }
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

// A recording's name is a path inside the output folder: absolute names,
// ".." that climbs out and symbolic links that lead out are refused.
std::string Runner::path_in_out_dir(const std::string& name) const {
    namespace fs = std::filesystem;
    const fs::path relative(name);
    if (relative.has_root_path())
        throw ScriptError("cannot record into \"" + name +
                          "\": give a name inside the output folder, not an absolute path");
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(options_.out_dir, ec), ec);
    const fs::path path = fs::weakly_canonical(base / relative, ec);
    auto [end_of_base, end_of_path] =
        std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    if (ec || end_of_base != base.end() || path == base)
        throw ScriptError("cannot record into \"" + name +
                          "\": it leads outside the output folder " + base.string());
    return path.string();
}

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
    const std::string path = path_in_out_dir(name);
    if (recording_paths_.count(path)) throw ScriptError(path + " is already being recorded");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    auto tap = std::make_unique<Tap>();
    tap->file = open_recording(path, options_.chain.sample_rate);
    std::vector<double>* pending = &tap->pending;
    patch_.record(obj, outlet, [pending](std::span<const double> v) {
        pending->insert(pending->end(), v.begin(), v.end());
    });
    taps_.push_back(std::move(tap));
    recording_paths_.insert(path);
}

void Runner::write_recordings() {
    for (auto& t : taps_) {
        t->file->write(t->pending);
        t->pending.clear();
    }
}

// ---- the signal chain ----

// An object the chain left silent ends the script, named as the script names it.
void Runner::require_sounding(const mx::ChainReport& report) const {
    if (report.silent.empty()) return;
    const mx::ChainReport::Silent& s = report.silent.front();
    std::string who = patch_.class_name(s.object);
    for (const auto& [name, b] : boxes_)
        if (b.obj == s.object) who = describe(name) + ", made on line " + std::to_string(b.line);
    const bool bits32 = options_.chain.width == mx::ChainWidth::Bits32;
    const char* width = bits32 ? "32" : "64";
    const char* selector = bits32 ? "dsp" : "dsp64";
    if (s.why == mx::ChainReport::Why::NoDspMethod)
        throw ScriptError(who + ", has no method for the " + width + "-bit signal chain (\"" +
                          selector + "\"); try --chain " + (bits32 ? "64" : "32"));
    throw ScriptError(who + ", added no perform routine to the " + width +
                      "-bit signal chain: its outlets would be silent");
}

void Runner::cmd_run(const Words& w) {
    expect_words(w, 2, "run DURATION");
    const mx::ChainConfig& c = options_.chain;
    std::optional<std::int64_t> vectors = duration_to_vectors(w[1], c.sample_rate, c.vector_size);
    if (!vectors)
        throw ScriptError("\"" + w[1] +
                          "\" is not a duration: write 2s, 500ms, 1024 (samples) or 10v (vectors)");
    require_sounding(patch_.ensure_chain(c));

    long per_chunk = std::max(1L, chunk_samples / c.vector_size);
    double seconds_per_vector = static_cast<double>(c.vector_size) / c.sample_rate;
    Progress progress(static_cast<double>(*vectors) * seconds_per_vector);
    InterruptWatch interrupt;
    auto start = std::chrono::steady_clock::now();
    for (std::int64_t done = 0; done < *vectors;) {
        // At most one chunk: fits the host's long on every system.
        const long n = static_cast<long>(std::min<std::int64_t>(per_chunk, *vectors - done));
        patch_.run(n);
        done += n;
        rendered_seconds_ += static_cast<double>(n) * seconds_per_vector;
        write_recordings();
        auto now = std::chrono::steady_clock::now();
        busy_seconds_ += std::chrono::duration<double>(now - start).count();
        start = now;
        if (InterruptWatch::interrupted()) throw ScriptError("interrupted");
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
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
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
            out.push_back(ch);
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

int list_script(std::istream& in, const std::string& command,
                const std::vector<std::string>& search_path) {
    // "modules" lists the classes of the "new" lines with the file each loads from.
    const bool modules = command == "modules";
    const std::string wanted = modules ? "new" : command;
    int status = 0;
    LineReader reader(in);
    std::set<std::string> listed;
    std::string line;
    for (bool too_long = false; reader.next(line, too_long);) {
        std::vector<std::string> w = words_of(line);
        if (too_long || w.empty() || w[0] != wanted) continue;
        // Lines too short to be carried out are the runner's to report.
        std::size_t first = wanted == "new" ? 2 : 3;
        if (w.size() <= first) continue;
        std::string item = wanted == "new" ? w[2] : joined(w, 3);
        if (!listed.insert(item).second) continue;
        if (!modules) {
            std::printf("%s\n", item.c_str());
            continue;
        }
        try {
            const std::string file = mx::module_of_class(item, search_path);
            std::printf("%s\t%s\n", item.c_str(), file.empty() ? "(built in)" : file.c_str());
        } catch (const mx::HostError& e) {
            std::fprintf(stderr, "mxhost: %s\n", e.what());
            status = 1;
        }
    }
    if (stdout_failed()) {
        std::fprintf(stderr, "mxhost: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

} // namespace mxhost
