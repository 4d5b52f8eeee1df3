// The patch script: one command a line, carried out as it is read.
//
//   new NAME CLASS [ARGS...]      an object box
//   connect SRC OUTLET DST INLET  a patch cord
//   send NAME INLET ATOMS...      a message into an inlet, as a message box sends it
//   record NAME OUTLET FILE       a signal outlet into FILE.wav or FILE.txt
//   print NAME OUTLET             prints every message that leaves a message outlet
//   assist NAME inlet|outlet N    prints the object's assist text
//   disable NAME / enable NAME    the host's disabled flag of a signal object
//   dsp                           (re)builds the signal chain now
//   run DURATION                  2s, 500ms, 1024 (samples) or 10v (vectors)
//
// "#" starts a comment. Lines end in "\n", "\r\n" or "\r"; a byte-order
// mark before the first is skipped.
#pragma once

#include "options.h"
#include "recording.h"

#include <istream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mxhost {

// A script line that cannot be carried out; the text says what is wrong.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Runner {
  public:
    explicit Runner(const Options& options);
    ~Runner(); // writes what is still recorded and closes every file
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Carries out one line (comments and blank lines do nothing). Throws
    // ScriptError, mx::HostError or RecordingError when the line is wrong.
    void execute(const std::string& line, int line_number);

    // "rendered 16.0 s of audio in 0.05 s (320x real time)": the runs so far.
    std::string stats() const;

  private:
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
    };
    using Words = std::vector<std::string>;

    void cmd_new(const Words& w, int line_number);
    void cmd_connect(const Words& w);
    void cmd_send(const Words& w);
    void cmd_record(const Words& w);
    void cmd_print(const Words& w);
    void cmd_assist(const Words& w);
    void cmd_enable(const Words& w, bool enable);
    void cmd_run(const Words& w);

    const Box& box(const std::string& name) const;
    std::string describe(const std::string& name) const; // "f (duvane~)"
    int outlet_of(const std::string& name, const std::string& text) const;
    int inlet_of(const std::string& name, const std::string& text) const;
    bool check_skips(const Words& w) const;
    std::string path_in_out_dir(const std::string& name) const;
    void require_sounding(const mx::ChainReport& report) const;
    void write_recordings();

    Options options_;
    mx::Patch patch_;
    std::map<std::string, Box> boxes_;
    std::vector<std::unique_ptr<Tap>> taps_;
    std::set<std::string> recording_paths_;
    double rendered_seconds_ = 0.0; // audio time of every run so far
    double busy_seconds_ = 0.0;     // wall-clock time those runs took
};

// Reads and carries out a script. Errors go to standard error as
// "NAME:LINE: what is wrong"; the first one ends the script unless
// `keep_going` (an interactive session). Returns the exit status.
int run_script(std::istream& in, const std::string& name, Runner& runner, bool keep_going);

// Prints, once each in the order they first appear, the class of every "new"
// line (command "new") or the file of every "record" line (command "record").
// Reads lines as run_script does; carries nothing out. Returns the exit status.
int list_script(std::istream& in, const std::string& command,
                const std::vector<std::string>& search_path);

} // namespace mxhost
