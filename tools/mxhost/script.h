// The patch script's commands, one a line, carried out as each is read
// (script_reader.h reads the lines). Each command is one row of the table
// that script_commands() returns (script.cpp): its form and meaning (shown
// by errors and --help), the words it takes, what --check and the listing
// modes do with it, and the Runner method that carries it out.
#pragma once

#include "options.h"
#include "recording.h"

#include <istream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace mxhost {

// A script line that cannot be carried out; the text says what is wrong.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words of a script line, the command first.
using Words = std::vector<std::string>;
struct Command;

class Runner {
  public:
    explicit Runner(const Options& options);
    ~Runner(); // writes what is still recorded and closes every file
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Carries out one line, split into words and found to be `command`'s
    // (command_of). Throws ScriptError, mx::HostError or RecordingError when
    // the line is wrong.
    void execute(const Command& command, const Words& w, int line_number);

    // "rendered 16.0 s of audio in 0.05 s (320x real time)": the runs so far.
    std::string stats() const;

  private:
    friend std::span<const Command> script_commands();

    struct Box {
        mx::Object* obj = nullptr;
        std::string cls;
        int line = 0; // where it was made, for messages
    };
    // A recorded outlet's file, and the vectors that reached it since the
    // last write (at most one run chunk).
    struct Tap {
        std::unique_ptr<RecordingFile> file;
        std::vector<double> pending;
        bool failed = false; // its error was reported: no more writes
    };
    // One a command; each takes the line's number, which only "new" keeps.
    void cmd_new(const Words& w, int line_number);
    void cmd_connect(const Words& w, int);
    void cmd_send(const Words& w, int);
    void cmd_record(const Words& w, int);
    void cmd_print(const Words& w, int);
    void cmd_assist(const Words& w, int);
    void cmd_disable(const Words& w, int);
    void cmd_enable(const Words& w, int);
    void cmd_dsp(const Words& w, int);
    void cmd_run(const Words& w, int);

    const Box& box(const std::string& name) const;
    std::string describe(const std::string& name) const; // "f (duvane~)"
    int outlet_of(const std::string& name, const std::string& text) const;
    int inlet_of(const std::string& name, const std::string& text) const;
    void require_sounding(const mx::ChainReport& report) const;
    void write_recordings();

    Options options_;
    mx::Patch patch_;
    std::map<std::string, Box> boxes_;
    std::vector<std::unique_ptr<Tap>> taps_;
    RecordingFolder recordings_;    // the output folder and the files recorded into it
    double rendered_seconds_ = 0.0; // audio time of every run so far
    double busy_seconds_ = 0.0;     // wall-clock time those runs took
};

// What --check does with a command.
enum class UnderCheck {
    CarriedOut,      // it makes objects or cords
    ObjectMustExist, // skipped once the object its second word names is known
    Skipped,
};

// What the listing modes take from a command's line.
enum class Listed {
    Nothing,
    Class, // the third word ("new NAME CLASS ...")
    File,  // the fourth word to the end ("record NAME OUTLET FILE NAME")
};

// One command of the script.
struct Command {
    const char* name;
    const char* form;      // "connect SRC OUTLET DST INLET"
    const char* meaning;   // one line, for --help
    std::size_t min_words; // counting the command itself
    std::size_t max_words; // any_count for no limit
    UnderCheck under_check;
    Listed listed;
    void (Runner::*carry_out)(const Words& w, int line_number);
};
constexpr std::size_t any_count = static_cast<std::size_t>(-1);

// Every command, in the order errors and --help name them.
std::span<const Command> script_commands();

// The command of a line's words, its word count checked against its form.
// Throws ScriptError for an unknown command or a line of the wrong length.
const Command& command_of(const Words& w);

// "Script commands, one a line:" and each command's form and meaning.
std::string commands_help();

} // namespace mxhost
