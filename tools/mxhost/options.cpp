#include "options.h"

#include "program_folder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace mxhost {

const char* const version_text = "mxhost " MXHOST_VERSION "\n";

namespace {

bool parse_long(std::string_view text, long& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A decimal number ("44100", "22050.5", "4.41e4"): no hexadecimal, no "inf".
bool parse_double(const std::string& text, double& out) {
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

std::vector<std::string> split_path(const char* list) {
    std::vector<std::string> dirs;
    if (!list) return dirs;
    std::string_view rest(list);
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) dirs.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return dirs;
}

// What parsing has gathered so far.
struct Parsed {
    Options options;
    std::vector<std::string> extra_dirs; // -p, in order
    bool help = false;
};

// Where an option stands in the usage's synopsis.
enum class Shown {
    Run,           // among the options of a run
    RunAndModules, // among those of a run and of --list-modules
    Listing,       // a listing mode that reads the script only
    Modules,       // --list-modules
    Alone,         // a synopsis line of its own
    Hidden,        // not in the synopsis (-h: --help is)
};

// One command-line option: its name, the name of its value in the usage
// (null when it takes none; one is given as "--name value" or
// "--name=value"), whether it may be given again, where the synopsis shows
// it, its help text (lines split by "\n"), and what it does; `apply` returns
// an error text, empty when the option is fine. The usage text is made from
// this table.
struct Option {
    const char* name;
    const char* value;
    bool repeats;
    Shown shown;
    const char* help;
    std::string (*apply)(Parsed& p, const std::string& value);
};

// An empty folder name would mean the current folder to one reader and
// nothing to another: it is refused, and "." says what is meant.
std::string folder_error(const char* option, const std::string& value) {
    if (!value.empty()) return std::string();
    return std::string(option) + ": an empty folder name (for the current folder, write " + option +
           " .)";
}

const Option options_known[] = {
    {"--samplerate", "HZ", false, Shown::Run, "sample rate (default 44100)",
     [](Parsed& p, const std::string& value) {
         double sr = 0.0;
         if (!parse_double(value, sr) || sr < 1.0 || sr > 1e7)
             return "--samplerate: \"" + value + "\" is not a sample rate (1 to 10000000 Hz)";
         p.options.chain.sample_rate = sr;
         return std::string();
     }},
    {"--vectorsize", "N", false, Shown::Run, "samples per signal vector, 1 to 4096 (default 64)",
     [](Parsed& p, const std::string& value) {
         long n = 0;
         if (!parse_long(value, n) || n < 1 || n > 4096)
             return "--vectorsize: \"" + value + "\" is not a vector size (1 to 4096)";
         p.options.chain.vector_size = n;
         return std::string();
     }},
    {"--chain", "32|64", false, Shown::Run, "signal chain width (default 64)",
     [](Parsed& p, const std::string& value) {
         if (value == "32")
             p.options.chain.width = mx::ChainWidth::Bits32;
         else if (value == "64")
             p.options.chain.width = mx::ChainWidth::Bits64;
         else
             return "--chain: \"" + value + "\" is not 32 or 64";
         return std::string();
     }},
    {"--inplace", nullptr, false, Shown::Run, "each object's outlet shares memory with its inlet",
     [](Parsed& p, const std::string&) {
         p.options.chain.in_place = true;
         return std::string();
     }},
    {"-o", "OUTDIR", false, Shown::Run, "folder for recordings with relative names (default .)",
     [](Parsed& p, const std::string& value) {
         p.options.out_dir = value;
         return folder_error("-o", value);
     }},
    {"-p", "DIR", true, Shown::RunAndModules,
     "also look for externals in DIR (as does MXHOST_PATH=DIR:DIR; its empty entries are "
     "skipped, not read as the current folder)",
     [](Parsed& p, const std::string& value) {
         p.extra_dirs.push_back(value);
         return folder_error("-p", value);
     }},
    {"--stats", nullptr, false, Shown::Run,
     "at the end, tell how much faster than real time it rendered",
     [](Parsed& p, const std::string&) {
         p.options.stats = true;
         return std::string();
     }},
    {"--check", nullptr, false, Shown::Run,
     "only make the objects and cords: build, run, send, record nothing",
     [](Parsed& p, const std::string&) {
         p.options.check_only = true;
         return std::string();
     }},
    {"--list-classes", nullptr, false, Shown::Listing,
     "print the class of each object the script makes, once each",
     [](Parsed& p, const std::string&) {
         p.options.listing = Listing::Classes;
         return std::string();
     }},
    {"--list-recordings", nullptr, false, Shown::Listing,
     "print the file of each record line, once each",
     [](Parsed& p, const std::string&) {
         p.options.listing = Listing::Recordings;
         return std::string();
     }},
    {"--list-modules", nullptr, false, Shown::Modules,
     "load the class of each object the script makes (nothing else\n"
     "runs) and print CLASS<TAB>FILE, the module that serves it",
     [](Parsed& p, const std::string&) {
         p.options.listing = Listing::Modules;
         return std::string();
     }},
    {"--version", nullptr, false, Shown::Alone, "print the version and exit",
     [](Parsed& p, const std::string&) {
         p.options.show_version = true;
         return std::string();
     }},
    {"--help", nullptr, false, Shown::Alone, "print this text and exit",
     [](Parsed& p, const std::string&) {
         p.help = true;
         return std::string();
     }},
    {"-h", nullptr, false, Shown::Hidden, nullptr,
     [](Parsed& p, const std::string&) {
         p.help = true;
         return std::string();
     }},
};

// "-p DIR", as the usage names an option.
std::string with_value(const Option& option) {
    return std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
}

// The options shown as `shown` (or also as `also`), each in brackets:
// "[-p DIR]...".
std::vector<std::string> bracketed(Shown shown, Shown also) {
    std::vector<std::string> words;
    for (const Option& option : options_known)
        if (option.shown == shown || option.shown == also)
            words.push_back("[" + with_value(option) + "]" + (option.repeats ? "..." : ""));
    return words;
}

// The names of the options shown as `shown`, joined by `between`.
std::string names_shown(Shown shown, const char* between) {
    std::string out;
    for (const Option& option : options_known)
        if (option.shown == shown) out += (out.empty() ? "" : between) + with_value(option);
    return out;
}

// One synopsis line: "mxhost" and `words`, wrapped under the first word
// after "mxhost" when they pass 80 columns.
std::string synopsis_line(const char* lead, std::vector<std::string> words) {
    constexpr std::size_t width = 80;
    std::string out = lead;
    const std::size_t indent = out.size();
    std::size_t column = out.size();
    for (const std::string& word : words) {
        if (column > indent && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + "\n";
}

// The option `arg` names, and where its value is: after "=" in `arg` itself
// (`inline_value` set), or in the next argument. Null for no known option.
const Option* find_option(const std::string& arg, std::string& inline_value,
                          bool& has_inline_value) {
    for (const Option& option : options_known) {
        const std::size_t len = std::strlen(option.name);
        if (arg.compare(0, len, option.name) != 0) continue;
        if (arg.size() == len) {
            has_inline_value = false;
            return &option;
        }
        if (option.value && arg[len] == '=') {
            inline_value = arg.substr(len + 1);
            has_inline_value = true;
            return &option;
        }
    }
    return nullptr;
}

} // namespace

std::string usage_text() {
    std::string text = synopsis_line("usage: mxhost ", [] {
        auto words = bracketed(Shown::Run, Shown::RunAndModules);
        words.push_back("SCRIPT.mxs");
        return words;
    }());
    text += synopsis_line("       mxhost ", {names_shown(Shown::Listing, " | "), "SCRIPT.mxs"});
    text += synopsis_line("       mxhost ", [] {
        std::vector<std::string> words{names_shown(Shown::Modules, " ")};
        for (const std::string& word : bracketed(Shown::RunAndModules, Shown::RunAndModules))
            words.push_back(word);
        words.push_back("SCRIPT.mxs");
        return words;
    }());
    text += synopsis_line("       mxhost ", {names_shown(Shown::Alone, " | ")});
    text += "Runs a patch script headless. SCRIPT - reads the script from standard input.\n";
    // Each option's help from column 19, or two spaces after a longer name.
    constexpr std::size_t help_column = 19;
    for (const Option& option : options_known) {
        if (!option.help) continue;
        std::string line = "  " + with_value(option);
        line.resize(std::max(help_column, line.size() + 2), ' ');
        for (const char* help = option.help; *help; ++help)
            line += *help == '\n' ? "\n" + std::string(help_column, ' ') : std::string(1, *help);
        text += line + "\n";
    }
    return text;
}

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
    Parsed p;
    bool have_script = false;
    error.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        bool has_inline_value = false;
        if (const Option* option = find_option(arg, value, has_inline_value)) {
            if (option->value && !has_inline_value) {
                if (i + 1 >= argc) {
                    error = arg + " needs a value";
                    return std::nullopt;
                }
                value = argv[++i];
            }
            error = option->apply(p, value);
            if (p.help) {
                error.clear();
                return std::nullopt;
            }
            if (p.options.show_version) return p.options;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else if (have_script) {
            error = "only one script, please (" + p.options.script + ", then " + arg + ")";
        } else {
            p.options.script = arg;
            have_script = true;
        }
        if (!error.empty()) return std::nullopt;
    }
    Options& o = p.options;
    if (o.check_only && o.listing != Listing::None) {
        error = "--check does not go with --list-classes, --list-recordings or --list-modules";
        return std::nullopt;
    }
    if (!have_script) {
        error = "no script given";
        return std::nullopt;
    }
    o.search_path = p.extra_dirs;
    for (auto& dir : split_path(std::getenv("MXHOST_PATH")))
        o.search_path.push_back(dir);
    // The externals that came with the runner, then the build's own folder
    // (the same folder when the runner runs from the build).
    std::vector<std::string> defaults = mx::default_search_path();
    if (auto beside = modules_beside_program()) defaults.insert(defaults.begin(), *beside);
    for (auto& dir : defaults)
        if (std::find(o.search_path.begin(), o.search_path.end(), dir) == o.search_path.end())
            o.search_path.push_back(dir);
    return o;
}

} // namespace mxhost
