#include "options.h"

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

} // namespace

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
    Options o;
    std::vector<std::string> extra_dirs;
    bool have_script = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        // "--name=value" or "--name value"
        auto takes_value = [&](const char* name) {
            std::size_t len = std::strlen(name);
            if (arg.compare(0, len, name) != 0) return false;
            if (arg.size() == len) {
                if (i + 1 >= argc) {
                    error = arg + " needs a value";
                    return true;
                }
                value = argv[++i];
                return true;
            }
            if (arg[len] != '=') return false;
            value = arg.substr(len + 1);
            return true;
        };
        if (arg == "-h" || arg == "--help") {
            error.clear();
            return std::nullopt;
        } else if (arg == "--version") {
            o.show_version = true;
            return o;
        } else if (arg == "--check") {
            o.check_only = true;
        } else if (arg == "--list-classes") {
            o.list = "new";
        } else if (arg == "--list-recordings") {
            o.list = "record";
        } else if (arg == "--list-modules") {
            o.list = "modules";
        } else if (arg == "--inplace") {
            o.chain.in_place = true;
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (takes_value("--samplerate")) {
            double sr = 0.0;
            if (error.empty() && (!parse_double(value, sr) || sr < 1.0 || sr > 1e7))
                error = "--samplerate: \"" + value + "\" is not a sample rate (1 to 10000000 Hz)";
            o.chain.sample_rate = sr;
        } else if (takes_value("--vectorsize")) {
            long n = 0;
            if (error.empty() && (!parse_long(value, n) || n < 1 || n > 4096))
                error = "--vectorsize: \"" + value + "\" is not a vector size (1 to 4096)";
            o.chain.vector_size = n;
        } else if (takes_value("--chain")) {
            if (value == "32")
                o.chain.width = mx::ChainWidth::Bits32;
            else if (value == "64")
                o.chain.width = mx::ChainWidth::Bits64;
            else if (error.empty())
                error = "--chain: \"" + value + "\" is not 32 or 64";
        } else if (takes_value("-o")) {
            o.out_dir = value;
        } else if (takes_value("-p")) {
            extra_dirs.push_back(value);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else if (have_script) {
            error = "only one script, please (" + o.script + ", then " + arg + ")";
        } else {
            o.script = arg;
            have_script = true;
        }
        if (!error.empty()) return std::nullopt;
    }
    if (o.check_only && !o.list.empty()) {
        error = "--check does not go with --list-classes, --list-recordings or --list-modules";
        return std::nullopt;
    }
    if (!have_script) {
        error = "no script given";
        return std::nullopt;
    }
    o.search_path = extra_dirs;
    for (auto& dir : split_path(std::getenv("MXHOST_PATH")))
        o.search_path.push_back(dir);
    for (auto& dir : mx::default_search_path())
        o.search_path.push_back(dir);
    return o;
}

} // namespace mxhost
