#include "script_reader.h"

#include "interrupt.h"
#include "script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

namespace mxhost {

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

namespace {

// A line longer than this is not a script line: reading stops there.
constexpr std::size_t max_line_bytes = std::size_t{1} << 20;
// A word of shown text longer than this is cut (a huge token echoed).
constexpr std::size_t max_echoed_word = 200;

// Reads lines ended by "\n", "\r\n" or a lone "\r". A "\n" right after a
// "\r" is left for the next call to skip, so a terminal is never waited on
// for a character that may not come.
class LineReader {
  public:
    explicit LineReader(std::istream& in) : in_(in) {}

    // The next line, or false at the end. A line that passes max_line_bytes
    // sets `too_long` (its text is then empty) and is not read further: input
    // that never ends a line (/dev/zero) is not read for ever.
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
            if (line.size() == max_line_bytes) {
                too_long = true;
                line.clear();
                break;
            }
            line.push_back(static_cast<char>(c));
        }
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

// Whether standard output still takes what is written to it.
bool stdout_failed() {
    return std::fflush(stdout) != 0 || std::ferror(stdout);
}

// Carries out one line that holds a command.
using LineAction = std::function<void(const Command& command, const Words& w, int line_number)>;

// The one way every mode reads a script: line by line, refusing a line that
// is too long, holds a NUL byte, names no command or has the wrong number of
// words for its command, then handing it to `act`, which throws for a line
// it cannot carry out. Errors go to standard error as "NAME:LINE: what is
// wrong"; the first one ends the script unless `keep_going`, and an overlong
// line always does (the rest of it is not read). Returns the exit status.
int read_script(std::istream& in, const std::string& name, bool keep_going, const LineAction& act) {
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
                const Words w = words_of(line);
                if (!w.empty()) act(command_of(w), w, number);
            } catch (const std::exception& e) {
                error = e.what();
            }
        if (stdout_failed()) {
            std::fprintf(stderr, "mxhost: cannot write standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
        if (error.empty()) continue;
        std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), number, printable(error).c_str());
        status = 1;
        // A signal ends even a session at a terminal.
        if (!keep_going || too_long || InterruptWatch::interrupted()) break;
    }
    return status;
}

// Control characters as \xNN; with `cut_words`, words cut as printable() cuts them.
std::string shown(const std::string& text, bool cut_words) {
    std::string out;
    std::size_t word = 0;
    bool cut = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            word = 0;
            cut = false;
        } else if (cut_words && ++word > max_echoed_word) {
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

} // namespace

std::string printable(const std::string& text) {
    return shown(text, true);
}

int run_script(std::istream& in, const std::string& name, Runner& runner, bool keep_going) {
    return read_script(in, name, keep_going, [&](const Command& c, const Words& w, int number) {
        // A signal that came between two lines stops the script as one
        // during a run does (cmd_run checks between its chunks).
        if (InterruptWatch::interrupted()) throw ScriptError("interrupted");
        runner.execute(c, w, number);
    });
}

int list_script(std::istream& in, const std::string& name, Listing listing,
                const std::vector<std::string>& search_path) {
    const Listed wanted = listing == Listing::Recordings ? Listed::File : Listed::Class;
    std::set<std::string> listed;
    return read_script(in, name, false, [&](const Command& c, const Words& w, int) {
        if (c.listed != wanted) return;
        const std::string item = wanted == Listed::Class ? w[2] : joined(w, 3);
        if (!listed.insert(item).second) return;
        if (listing != Listing::Modules) {
            // Whole, for tools: a recording's name is any file name.
            std::printf("%s\n", item.c_str());
            return;
        }
        // Shown as a run's errors show it; the file with control bytes escaped, whole.
        const std::string file = mx::module_of_class(item, search_path);
        std::printf("%s\t%s\n", printable(item).c_str(),
                    file.empty() ? "(built in)" : shown(file, false).c_str());
    });
}

} // namespace mxhost
