#include "options.h"

#include "program_folder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace mxhost {

const char* const usage_text =
    "usage: mxhost [--samplerate HZ] [--vectorsize N] [--chain 32|64] [--inplace]\n"
    "              [-o OUTDIR] [-p DIR]... [--stats] [--check] SCRIPT.mxs\n"
    "       mxhost --list-classes | --list-recordings SCRIPT.mxs\n"
    "       mxhost --list-modules [-p DIR]... SCRIPT.mxs\n"
    "       mxhost --version\n"
    "Runs a patch script headless. SCRIPT - reads the script from standard input.\n"
    "  --samplerate HZ  sample rate (default 44100)\n"
    "  --vectorsize N   samples per signal vector, 1 to 4096 (default 64)\n"
    "  --chain 32|64    signal chain width (default 64)\n"
    "  --inplace        each object's outlet shares memory with its inlet\n"
    "  -o OUTDIR        folder for recordings with relative names (default .)\n"
    "  -p DIR           also look for externals in DIR (as does MXHOST_PATH=DIR:DIR)\n"
    "  --stats          at the end, tell how much faster than real time it rendered\n"
    "  --check          only make the objects and cords: build, run, send, record nothing\n"
    "  --list-classes   print the class of each object the script makes, once each\n"
    "  --list-recordings  print the file of each record line, once each\n"
    "  --list-modules   load the class of each object the script makes (nothing else\n"
    "                   runs) and print CLASS<TAB>FILE, the module that serves it\n"
    "  --version        print the version and exit\n";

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

// One command-line option: its name, whether it takes a value ("--name
// value" or "--name=value"), and what it does; `apply` returns an error text,
// empty when the option is fine.
struct Option {
    const char* name;
    bool takes_value;
    std::string (*apply)(Parsed& p, const std::string& value);
};

const Option options_known[] = {
    {"-h", false,
     [](Parsed& p, const std::string&) {
         p.help = true;
         return std::string();
     }},
    {"--help", false,
     [](Parsed& p, const std::string&) {
         p.help = true;
         return std::string();
     }},
    {"--version", false,
     [](Parsed& p, const std::string&) {
         p.options.show_version = true;
         return std::string();
     }},
    {"--check", false,
     [](Parsed& p, const std::string&) {
         p.options.check_only = true;
         return std::string();
     }},
    {"--list-classes", false,
     [](Parsed& p, const std::string&) {
         p.options.list = "new";
         return std::string();
     }},
    {"--list-recordings", false,
     [](Parsed& p, const std::string&) {
         p.options.list = "record";
         return std::string();
     }},
    {"--list-modules", false,
     [](Parsed& p, const std::string&) {
         p.options.list = "modules";
         return std::string();
     }},
    {"--inplace", false,
     [](Parsed& p, const std::string&) {
         p.options.chain.in_place = true;
         return std::string();
     }},
    {"--stats", false,
     [](Parsed& p, const std::string&) {
         p.options.stats = true;
         return std::string();
     }},
    {"--samplerate", true,
     [](Parsed& p, const std::string& value) {
         double sr = 0.0;
         if (!parse_double(value, sr) || sr < 1.0 || sr > 1e7)
             return "--samplerate: \"" + value + "\" is not a sample rate (1 to 10000000 Hz)";
         p.options.chain.sample_rate = sr;
         return std::string();
     }},
    {"--vectorsize", true,
     [](Parsed& p, const std::string& value) {
         long n = 0;
         if (!parse_long(value, n) || n < 1 || n > 4096)
             return "--vectorsize: \"" + value + "\" is not a vector size (1 to 4096)";
         p.options.chain.vector_size = n;
         return std::string();
     }},
    {"--chain", true,
     [](Parsed& p, const std::string& value) {
         if (value == "32")
             p.options.chain.width = mx::ChainWidth::Bits32;
         else if (value == "64")
             p.options.chain.width = mx::ChainWidth::Bits64;
         else
             return "--chain: \"" + value + "\" is not 32 or 64";
         return std::string();
     }},
    {"-o", true,
     [](Parsed& p, const std::string& value) {
         p.options.out_dir = value;
         return std::string();
     }},
    {"-p", true,
     [](Parsed& p, const std::string& value) {
         p.extra_dirs.push_back(value);
         return std::string();
     }},
};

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
        if (option.takes_value && arg[len] == '=') {
            inline_value = arg.substr(len + 1);
            has_inline_value = true;
            return &option;
        }
    }
    return nullptr;
}

} // namespace

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
    Parsed p;
    bool have_script = false;
    error.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        bool has_inline_value = false;
        if (const Option* option = find_option(arg, value, has_inline_value)) {
            if (option->takes_value && !has_inline_value) {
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
    if (o.check_only && !o.list.empty()) {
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
