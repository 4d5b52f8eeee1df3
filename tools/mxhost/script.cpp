#include "script.h"

#include "script_reader.h"

#include "duration.h"
#include "interrupt.h"
#include "progress.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace mxhost {
namespace {

// Samples per run chunk (whole vectors, at least one): recordings reach the
// disk after each chunk, so memory stays small however long the run.
constexpr long chunk_samples = 16384;

bool parse_int(const std::string& text, int& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A port number as the script writes it. Whether the object has that port is
// the patch's to say, except where the patch does not check (send, assist).
int port_number(const std::string& text, const char* kind) {
    int n = 0;
    if (!parse_int(text, n)) throw ScriptError("\"" + text + "\" is not an " + kind + " number");
    return n;
}

} // namespace

Runner::Runner(const Options& options)
    : options_(options), patch_(options.search_path), recordings_(options.out_dir) {}

Runner::~Runner() {
    try {
        write_recordings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mxhost: %s\n", e.what());
    }
}

std::span<const Command> script_commands() {
    static const Command commands[] = {
        {"new", "new NAME CLASS [ARGS...]", "an object box, as typed", 3, any_count,
         UnderCheck::CarriedOut, Listed::Class, &Runner::cmd_new},
        {"connect", "connect SRC OUTLET DST INLET", "a patch cord", 5, 5, UnderCheck::CarriedOut,
         Listed::Nothing, &Runner::cmd_connect},
        {"send", "send NAME INLET ATOMS...", "a message into an inlet, as a message box sends it",
         4, any_count, UnderCheck::ObjectMustExist, Listed::Nothing, &Runner::cmd_send},
        {"record", "record NAME OUTLET FILE", "a signal outlet into FILE.wav or FILE.txt", 4,
         any_count, UnderCheck::ObjectMustExist, Listed::File, &Runner::cmd_record},
        {"print", "print NAME OUTLET", "prints every message that leaves a message outlet", 3, 3,
         UnderCheck::ObjectMustExist, Listed::Nothing, &Runner::cmd_print},
        {"assist", "assist NAME inlet|outlet N", "prints the object's assist text", 4, 4,
         UnderCheck::ObjectMustExist, Listed::Nothing, &Runner::cmd_assist},
        {"disable", "disable NAME", "sets the host's disabled flag of a signal object", 2, 2,
         UnderCheck::ObjectMustExist, Listed::Nothing, &Runner::cmd_disable},
        {"enable", "enable NAME", "clears the host's disabled flag", 2, 2,
         UnderCheck::ObjectMustExist, Listed::Nothing, &Runner::cmd_enable},
        {"dsp", "dsp", "(re)builds the signal chain now", 1, 1, UnderCheck::Skipped,
         Listed::Nothing, &Runner::cmd_dsp},
        {"run", "run DURATION", "2s, 500ms, 1024 (samples) or 10v (vectors)", 2, 2,
         UnderCheck::Skipped, Listed::Nothing, &Runner::cmd_run},
    };
    return commands;
}

const Command& command_of(const Words& w) {
    for (const Command& c : script_commands()) {
        if (w[0] != c.name) continue;
        if (w.size() < c.min_words || w.size() > c.max_words)
            throw ScriptError(std::string("expected: ") + c.form);
        return c;
    }
    std::string names;
    for (const Command& c : script_commands())
        names += (names.empty() ? "" : ", ") + std::string(c.name);
    throw ScriptError("unknown command \"" + w[0] + "\" (" + names + ")");
}

std::string commands_help() {
    std::string text = "Script commands, one a line (# starts a comment):\n";
    for (const Command& c : script_commands()) {
        std::string line = std::string("  ") + c.form;
        line.resize(std::max<std::size_t>(32, line.size() + 2), ' ');
        text += line + c.meaning + "\n";
    }
    return text;
}

// Checking a script makes its objects and cords and nothing else: the
// commands that would build, run, send, record or print are skipped once the
// object they name is known to exist.
void Runner::execute(const Command& command, const Words& w, int line_number) {
    if (options_.check_only && command.under_check != UnderCheck::CarriedOut) {
        if (command.under_check == UnderCheck::ObjectMustExist) box(w[1]);
        return;
    }
    (this->*command.carry_out)(w, line_number);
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
    const int n = port_number(text, "outlet");
    const int count = patch_.outlet_count(b.obj);
    if (n < 0 || n >= count)
        throw ScriptError(describe(name) + " has no outlet " + text + " (it has " +
                          std::to_string(count) + ")");
    return n;
}

int Runner::inlet_of(const std::string& name, const std::string& text) const {
    const Box& b = box(name);
    const int n = port_number(text, "inlet");
    const int count = patch_.inlet_count(b.obj);
    if (n < 0 || n >= count)
        throw ScriptError(describe(name) + " has no inlet " + text + " (it has " +
                          std::to_string(count) + ")");
    return n;
}

void Runner::cmd_new(const Words& w, int line_number) {
    const std::string& name = w[1];
    if (boxes_.count(name))
        throw ScriptError("an object named \"" + name + "\" exists already (line " +
                          std::to_string(boxes_.at(name).line) + ")");
    mx::Object* obj = patch_.create(joined(w, 2), name);
    boxes_[name] = {obj, patch_.class_name(obj), line_number};
}

// ---- cords and messages ----

void Runner::cmd_connect(const Words& w, int) {
    mx::Object* src = box(w[1]).obj;
    mx::Object* dst = box(w[3]).obj;
    // The patch refuses what it cannot take (ports it lacks, a signal into a
    // message inlet), naming the objects as named here.
    patch_.connect(src, port_number(w[2], "outlet"), dst, port_number(w[4], "inlet"));
}

void Runner::cmd_send(const Words& w, int) {
    int inlet = inlet_of(w[1], w[2]);
    // A message the object refuses is posted to the console; the script goes on.
    try {
        patch_.send(box(w[1]).obj, inlet, joined(w, 3));
    } catch (const mx::HostError&) {
    }
}

void Runner::cmd_print(const Words& w, int) {
    mx::Object* obj = box(w[1]).obj;
    const int outlet = port_number(w[2], "outlet");
    // The patch refuses an outlet the object lacks, or one carrying a signal.
    std::string prefix = w[1] + " " + w[2] + ": ";
    patch_.on_message(obj, outlet, [prefix](const mx::Message& m) {
        std::string line = prefix + m.text() + "\n";
        std::fputs(line.c_str(), stdout);
    });
}

void Runner::cmd_assist(const Words& w, int) {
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

// The patch refuses an object that is not a signal object.
void Runner::cmd_disable(const Words& w, int) {
    patch_.set_disabled(box(w[1]).obj, true);
}

void Runner::cmd_enable(const Words& w, int) {
    patch_.set_disabled(box(w[1]).obj, false);
}

// ---- recordings ----

void Runner::cmd_record(const Words& w, int) {
    mx::Object* obj = box(w[1]).obj;
    const int outlet = port_number(w[2], "outlet");
    // Asked before the file is made, so that a refused line leaves no file.
    // The patch refuses an outlet the object lacks.
    if (!patch_.outlet_is_signal(obj, outlet))
        throw ScriptError("outlet " + w[2] + " of " + describe(w[1]) +
                          " carries messages: print it instead");
    auto tap = std::make_unique<Tap>();
    tap->file = recordings_.open(joined(w, 3), options_.chain.sample_rate);
    std::vector<double>* pending = &tap->pending;
    patch_.record(obj, outlet, [pending](std::span<const double> v) {
        pending->insert(pending->end(), v.begin(), v.end());
    });
    taps_.push_back(std::move(tap));
}

// A file that failed once (a full disk, a WAV file at its limit) is left as
// its error left it and not written again: its error is reported once.
void Runner::write_recordings() {
    for (auto& t : taps_) {
        if (t->failed) {
            t->pending.clear();
            continue;
        }
        try {
            t->file->write(t->pending);
        } catch (const RecordingError&) {
            t->failed = true;
            t->pending = {};
            throw;
        }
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

void Runner::cmd_dsp(const Words&, int) {
    require_sounding(patch_.dsp(options_.chain));
}

void Runner::cmd_run(const Words& w, int) {
    const mx::ChainConfig& c = options_.chain;
    std::optional<std::int64_t> vectors = duration_to_vectors(w[1], c.sample_rate, c.vector_size);
    if (!vectors)
        throw ScriptError("\"" + w[1] +
                          "\" is not a duration: write 2s, 500ms, 1024 (samples) or 10v (vectors)");
    require_sounding(patch_.ensure_chain(c));

    long per_chunk = std::max(1L, chunk_samples / c.vector_size);
    double seconds_per_vector = static_cast<double>(c.vector_size) / c.sample_rate;
    Progress progress(static_cast<double>(*vectors) * seconds_per_vector);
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

} // namespace mxhost
