// mxhost: runs a patch script headless, faster than real time. Recordings go
// to WAV or text files; console lines, printed messages and assist texts to
// standard output; script errors to standard error as SCRIPT:LINE: text.
#include "builtins/builtins.h"
#include "options.h"
#include "script.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::string error;
    std::optional<mxhost::Options> options = mxhost::parse_options(argc, argv, error);
    if (!options) {
        if (error.empty()) {
            std::fputs(mxhost::usage_text, stdout);
            return 0;
        }
        std::fprintf(stderr, "mxhost: %s\n%s", error.c_str(), mxhost::usage_text);
        return 2;
    }

    bool from_stdin = options->script == "-";
    std::ifstream file;
    if (!from_stdin) {
        file.open(options->script);
        if (!file) {
            std::fprintf(stderr, "mxhost: cannot read %s\n", options->script.c_str());
            return 2;
        }
    }

    // Objects read the host's sample rate when they are made, before any chain.
    mx::set_host_sample_rate(options->chain.sample_rate);
    mx::console_set_sink([](const mx::ConsoleLine& line) {
        std::string text =
            "console: " + std::string(line.error ? "error: " : "") + line.text + "\n";
        std::fputs(text.c_str(), stdout);
    });
    mxhost::builtins_setup();
    if (!from_stdin)
        mxhost::wav_set_base_dir(std::filesystem::path(options->script).parent_path().string());

    int status = 0;
    {
        mxhost::Runner runner(*options);
        // Typed at a terminal, a wrong line is reported and the session goes on.
        bool interactive = from_stdin && isatty(STDIN_FILENO);
        std::istream& in = from_stdin ? std::cin : static_cast<std::istream&>(file);
        status =
            mxhost::run_script(in, from_stdin ? "stdin" : options->script, runner, interactive);
        std::fflush(stdout);
        if (options->stats) std::fprintf(stderr, "mxhost: %s\n", runner.stats().c_str());
    }
    std::fflush(stdout);
    mx::console_set_sink({});
    return status;
}
