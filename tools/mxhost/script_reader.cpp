#include "script_reader.h"

#include "script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
