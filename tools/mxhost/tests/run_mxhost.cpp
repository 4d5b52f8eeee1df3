/*
 * Gives each test a fresh folder in the temporary directory, named after the test and the process
 * id, and runs mxhost there through the shell. Output and errors go to files that are read back
 * with the exit status. read_txt and read_wav read recordings from the same folder. SetUp must run
 * before anything else, since it sets dir_. TearDown keeps the folder when the test failed.
 */
#include "run_mxhost.h"

#include <sndfile.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Makes a single-quoted shell word, with each embedded quote written as '\''; for example it's
// becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out.append("'\\''");
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

} // namespace

std::vector<std::string> MxhostResult::out_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void MxhostTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised test names hold '/', which would otherwise nest the folder one level deeper.
    for (char& c : name)
        if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() /
           ("mxhost-" + name + "-" + std::to_string(getpid()));
    // Clears whatever an earlier test of the same name and pid left there.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void MxhostTest::TearDown() {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
}

MxhostResult MxhostTest::run(const std::string& script, const std::string& args, bool via_stdin,
                             const std::string& script_name) {
    std::ofstream(dir_ / "patch.mxs") << script;
    std::ostringstream command;
    // env_ goes in unquoted so that it can be a shell prefix such as "ulimit -f 128 && env ..." or
    // "timeout 20 env ...".
    command << "cd " << quoted(dir_.string()) << " && " << env_ << ' ' << quoted(MXHOST_BIN) << ' '
            << args;
    if (via_stdin)
        command << " - < patch.mxs";
    else
        command << ' ' << quoted(script_name) << " < /dev/null";
    command << " > stdout.txt 2> stderr.txt";
    int raw = std::system(command.str().c_str());
    MxhostResult r;
    // A runner ended by a signal reports -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir_ / "stdout.txt");
    r.err = slurp(dir_ / "stderr.txt");
    return r;
}

std::vector<double> MxhostTest::read_txt(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::vector<double> values;
    for (std::string line; std::getline(in, line);)
        values.push_back(std::strtod(line.c_str(), nullptr));
    return values;
}

WavContents MxhostTest::read_wav(const std::string& name) const {
    WavContents w;
    SF_INFO info{};
    SNDFILE* f = sf_open((dir_ / name).c_str(), SFM_READ, &info);
    if (!f) return w;
    w.sample_rate = info.samplerate;
    w.channels = info.channels;
    w.format = info.format;
    w.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t got = sf_readf_double(f, w.samples.data(), info.frames);
    sf_close(f);
    // Stays false, with no samples, when the file cannot be opened.
    w.ok = got == info.frames;
    return w;
}

::testing::AssertionResult MxhostTest::module_built(const std::string& class_name) {
    const auto path = std::filesystem::path(MX_MODULE_DIR) / (class_name + ".so");
    if (std::filesystem::exists(path)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << class_name << " is not built (no " << path << ")";
}
