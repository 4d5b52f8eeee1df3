// mxhost: runs a patch script headless, faster than real time. Recordings go
// to WAV or text files; console lines, printed messages and assist texts to
// standard output; script errors to standard error as SCRIPT:LINE: text.
// --check makes the objects and cords only; --list-classes and
// --list-recordings read the script and print what it names, for tools.
#include "builtins/builtins.h"
#include "interrupt.h"
#include "options.h"
#include "script.h"
#include "script_reader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
    std::string error;
    std::optional<mxhost::Options> options = mxhost::parse_options(argc, argv, error);
    if (!options) {
        if (error.empty()) {
            std::fputs((mxhost::usage_text() + mxhost::commands_help()).c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "mxhost: %s\n%s", error.c_str(), mxhost::usage_text().c_str());
        return 2;
    }

    if (options->show_version) {
        std::fputs(mxhost::version_text, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    bool from_stdin = options->script == "-";
    std::ifstream file;
    if (!from_stdin) {
        // A folder opens as a file does but reads as if empty: refuse it first.
        std::error_code ec;
        // Binary: read as it is on every system (in Windows' text mode a
        // Ctrl-Z byte would end the script early, silently).
        if (!std::filesystem::is_directory(options->script, ec))
            file.open(options->script, std::ios::binary);
        if (!file.is_open() || !file) {
            std::fprintf(stderr, "mxhost: cannot read %s\n", options->script.c_str());
            return 2;
        }
    } else {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        struct stat in {};
        if (fstat(STDIN_FILENO, &in) == 0 && S_ISDIR(in.st_mode)) {
            std::fputs("mxhost: cannot read standard input: it is a folder\n", stderr);
            return 2;
        }
    }
    std::istream& in = from_stdin ? std::cin : static_cast<std::istream&>(file);
    const std::string name = from_stdin ? "stdin" : options->script;
    if (options->listing == mxhost::Listing::Modules)
        mxhost::builtins_setup(); // listed as built in
    if (options->listing != mxhost::Listing::None)
        return mxhost::list_script(in, name, options->listing, options->search_path);

    // Objects read the host's sample rate when they are made, before any chain.
    mx::set_host_sample_rate(options->chain.sample_rate);
    mx::console_set_sink([](const mx::ConsoleLine& line) {
        std::string text =
            "console: " + std::string(line.error ? "error: " : "") + line.text + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    });
    mxhost::builtins_setup();
    if (!from_stdin)
        mxhost::wav_set_base_dir(std::filesystem::path(options->script).parent_path().string());

    int status = 0;
    {
        // From before the first line to after the last file is closed: a
        // signal at any moment stops the script with every recording whole.
        mxhost::InterruptWatch interrupt;
        mxhost::Runner runner(*options);
        // Typed at a terminal, a wrong line is reported and the session goes on.
        bool interactive = from_stdin && isatty(STDIN_FILENO);
        status = mxhost::run_script(in, name, runner, interactive);
        // One that came during the last line, or that ended a wait for input.
        if (status == 0 && mxhost::InterruptWatch::interrupted()) {
            std::fprintf(stderr, "%s: interrupted\n", name.c_str());
            status = 1;
        }
        std::fflush(stdout);
        if (options->stats) std::fprintf(stderr, "mxhost: %s\n", runner.stats().c_str());
    }
    mx::console_set_sink({});
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
        std::fputs("mxhost: cannot write standard output\n", stderr);
        status = 1;
    }
    return status;
}
