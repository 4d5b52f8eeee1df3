// The host's C++ API for tests and tools: load externals by class name, make
// objects from box text, patch them together, send messages, build a 32-bit or
// 64-bit signal chain and run it vector by vector.
//
// Class registrations, loaded modules and the console are process-wide, as in
// the real host; a Patch owns the objects made in it. Messages are sent from
// one thread at a time; vectors run on the caller's thread (run()) or on an
// audio thread of the patch's own (start_audio()) while messages arrive; dsp()
// and patch edits must not overlap running vectors.
#pragma once

#include "max_api.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mx {

// A usage error of the host API: unknown class, bad port index, a cycle...
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One atom of a message, as the host keeps it.
struct Atom {
    enum class Type { Long, Float, Symbol } type = Type::Long;
    t_atom_long l = 0;
    double f = 0.0;
    std::string s;

    static Atom of(t_atom_long v) { return {Type::Long, v, 0.0, {}}; }
    static Atom of(double v) { return {Type::Float, 0, v, {}}; }
    static Atom of(std::string v) { return {Type::Symbol, 0, 0.0, std::move(v)}; }
    std::string text() const; // "3", "0.5", "clear"
};

// A message: a selector ("int", "float", "list", "bang" or any name) and atoms.
struct Message {
    std::string selector;
    std::vector<Atom> atoms;
    // As a message box shows it: "5", "1 0 0 208", "bang", "set 24 440".
    std::string text() const;
};

// Parses message-box text: "2" is an int, "2." or "2.0" a float, "1 2 3" a
// list, "bang", "set 24 440" a selector with arguments.
Message parse_message(std::string_view text);
// The atoms of a text, each an int, a float or a symbol as above.
std::vector<Atom> parse_atoms(std::string_view text);

struct ConsoleLine {
    bool error = false;
    std::string text; // "duvane~: expected number for param 1 (frequency)", or a banner
};
// The latest 10,000 console lines posted in this process, in order, each
// cut to 1024 bytes (and "...").
std::vector<ConsoleLine> console_lines();
void console_clear();
// Also hands each new line to `sink` as it is posted (pass {} to stop).
void console_set_sink(std::function<void(const ConsoleLine&)> sink);

enum class ChainWidth { Bits32, Bits64 };

struct ChainConfig {
    ChainWidth width = ChainWidth::Bits64;
    double sample_rate = 44100.0;
    long vector_size = 64;
    bool in_place = false; // each object's outlet k shares memory with its inlet k
};

// Where modules are looked for when no path is given: the folder "externals"
// beside the host library's folder (the build's module folder in a build, the
// package's externals/ beside its lib/).
std::vector<std::string> default_search_path();

// Loads a class's module as a box naming it would, and returns the file that
// served it: empty for a class the program registered itself (or a module
// loaded for another name did). Throws HostError as Patch::create does.
std::string module_of_class(const std::string& class_name,
                            const std::vector<std::string>& search_path);

// Sets what sys_getsr() answers (the host's current sample rate); dsp() also sets it.
void set_host_sample_rate(double sr);

struct Object; // one object box

// Receives every vector that leaves a recorded outlet, widened to double, on
// the thread that runs the chain.
using SignalSink = std::function<void(std::span<const double>)>;

// What building a signal chain found: the signal objects that were left out
// of it, so that their outlets stay silent, and why.
struct ChainReport {
    enum class Why {
        NoDspMethod,     // the class has no "dsp" (32-bit) or "dsp64" (64-bit) method
        NoPerformRoutine // its method added no perform routine
    };
    struct Silent {
        Object* object = nullptr;
        Why why = Why::NoDspMethod;
        std::string text; // as posted to the console
    };
    std::vector<Silent> silent;
};

// Every operation of a patch either does what it says or throws HostError
// naming the problem.
class Patch {
  public:
    explicit Patch(std::vector<std::string> search_path = default_search_path());
    ~Patch();
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    // "duvane~ 1000 0.7": loads the class's module if needed and calls the
    // constructor. Throws HostError when the class cannot be found or loaded,
    // or when the constructor makes no object. `name`, when given, names the
    // object in the patch's error messages: "f (duvane~)".
    Object* create(std::string_view box_text, std::string name = {});

    // A patch cord. Throws HostError, and adds nothing, for a port that does
    // not exist, a signal outlet into an inlet that takes no signal, a cord
    // that exists already, or a signal cord that would close a cycle (the
    // message names the cycle's objects in order).
    void connect(Object* src, int outlet, Object* dst, int inlet);

    // Sends a message into an inlet as a message box would. When the host
    // refuses it (no method, an argument that cannot convert) the reason is
    // posted to the console as an error line, as in the real host, and
    // HostError is thrown.
    void send(Object* dst, int inlet, std::string_view message_text);
    void send(Object* dst, int inlet, const Message& message);

    // The text an object gives for an "assist" request; nullopt-like empty
    // string with `written` false when it leaves the buffer untouched.
    struct AssistText {
        bool written = false;
        std::string text;
    };
    AssistText assist(Object* obj, long direction, long index);

    // Calls `callback` with every message that leaves this outlet.
    void on_message(Object* src, int outlet, std::function<void(const Message&)> callback);

    // Plays `samples` into a signal inlet, then zeros: an object of the
    // host's own with a cord into the inlet (summed with any other cords).
    // Feeding the same inlet again replaces the samples and starts them over.
    void feed(Object* dst, int inlet, std::vector<double> samples);

    // Keeps every sample that leaves this signal outlet, from the next run on.
    void record(Object* src, int outlet);
    // Hands every vector that leaves this signal outlet to `sink`, from the
    // next run on: an object of the host's own with a cord from the outlet.
    void record(Object* src, int outlet, SignalSink sink);
    // The samples recorded so far on a recorded outlet, widened to double.
    const std::vector<double>& recorded(Object* src, int outlet) const;
    // Hands over the samples recorded so far on an outlet and starts afresh.
    std::vector<double> take_recorded(Object* src, int outlet);

    void set_disabled(Object* obj, bool disabled);

    // Builds the signal chain: calls every signal object's "dsp" or "dsp64"
    // method in signal order. Objects left out of it are posted as console
    // errors and listed in the report. Throws HostError for a bad vector size.
    const ChainReport& dsp(const ChainConfig& config);
    // Builds the chain with `config` unless one is built (patch edits undo
    // it); returns the report of the chain that will run.
    const ChainReport& ensure_chain(const ChainConfig& config);
    // Processes `vectors` signal vectors (builds the chain first if needed).
    void run(std::int64_t vectors);

    // A real audio thread: runs vectors one after another until stop_audio()
    // (or until `max_vectors` have run, when it is not negative), while this
    // thread goes on sending messages. Recordings and feeds belong to the
    // audio thread meanwhile: read them after stop_audio(). Returns from
    // stop_audio() with the number of vectors that ran.
    void start_audio(std::int64_t max_vectors = -1);
    std::int64_t stop_audio();

    // The object's record as the external sees it, for tests that look inside.
    void* record_of(Object* obj) const;
    std::string class_name(Object* obj) const;
    int inlet_count(Object* obj) const;
    int outlet_count(Object* obj) const;
    bool inlet_takes_signal(Object* obj, int inlet) const;
    bool outlet_is_signal(Object* obj, int outlet) const;
    bool is_signal_object(Object* obj) const;
    // Whether the object's class binds `selector` (host-only methods included).
    bool has_method(Object* obj, std::string_view selector) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mx
