// The runner's command line.
#pragma once

#include "mx/host.h"

#include <optional>
#include <string>
#include <vector>

namespace mxhost {

// What a listing mode prints from the script instead of running it.
enum class Listing {
    None,       // run the script (or check it)
    Classes,    // --list-classes: the class of every object
    Recordings, // --list-recordings: the file of every recording
    Modules,    // --list-modules: every class with the module file that serves it
};

struct Options {
    mx::ChainConfig chain;                // 64-bit chain, 44100 Hz, 64 samples by default
    std::string out_dir = ".";            // where relative recording files go
    std::vector<std::string> search_path; // -p, MXHOST_PATH, externals/ beside bin/, the build's
    std::string script;                   // a file, or "-" for standard input
    bool stats = false;                   // report the rendering speed at the end
    bool check_only = false;              // make objects and cords, nothing more
    Listing listing = Listing::None;
    bool show_version = false; // only print the version
};

// Parses argv. On a usage error returns nullopt and sets `error`; for --help
// returns nullopt with `error` empty; for --version, options with show_version.
std::optional<Options> parse_options(int argc, char** argv, std::string& error);

// The usage text --help prints, made from the table of options.
std::string usage_text();
extern const char* const version_text;

} // namespace mxhost
