// The runner's files when something else happens to them: a second runner
// recording into the same output, a signal before or during a run, a disk
// that fills, a name thousands of folders deep, an output folder that cannot
// be made, an input file that is a named pipe, a module too large for the
// memory left. Every recording stays whole and every error names its cause.
#include "run_mxhost.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sndfile.h>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A runner reading its script from a pipe the test writes, line by line, so
// that the test can act between two lines.
class FedRunner {
  public:
    // Starts "mxhost ARGS -" in `dir`, its output into NAME.out and NAME.err.
    FedRunner(const fs::path& dir, const std::string& args, const std::string& name) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string command = "cd '" + dir.string() + "' && exec '" MXHOST_BIN "' " + args +
                                    " - > " + name + ".out 2> " + name + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        input_ = fds[1];
    }
    ~FedRunner() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    void feed(const std::string& lines) {
        [[maybe_unused]] const ssize_t n = ::write(input_, lines.data(), lines.size());
    }
    void signal(int number) { ::kill(pid_, number); }
    // The exit status once the script ends (input closed), or -1 when the
    // runner did not exit by itself.
    int finish() {
        ::close(input_);
        input_ = -1;
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// Waits until `path` holds at least `bytes` bytes; false after a minute.
bool wait_for(const fs::path& path, std::uintmax_t bytes) {
    for (int i = 0; i < 6000; ++i) {
        std::error_code ec;
        if (fs::exists(path, ec) && fs::file_size(path, ec) >= bytes && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Whether a WAV file's sizes match what it holds (RIFF size, data chunk,
// fact chunk's sample count), and how many samples it holds.
::testing::AssertionResult wav_sizes_match(const fs::path& path, std::size_t& samples) {
    const std::string bytes = slurp(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0)
        return ::testing::AssertionFailure() << path << " has no RIFF header";
    if (le32(bytes, 4) != bytes.size() - 8)
        return ::testing::AssertionFailure()
               << "RIFF size " << le32(bytes, 4) << ", file " << bytes.size();
    std::int64_t fact = -1;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = le32(bytes, at + 4);
        if (bytes.compare(at, 4, "fact") == 0) fact = le32(bytes, at + 8);
        if (bytes.compare(at, 4, "data") == 0) {
            if (size != bytes.size() - at - 8 || size % 4 != 0)
                return ::testing::AssertionFailure()
                       << "data chunk " << size << ", present " << bytes.size() - at - 8;
            samples = size / 4;
            if (fact >= 0 && static_cast<std::size_t>(fact) != samples)
                return ::testing::AssertionFailure()
                       << "fact chunk " << fact << ", " << samples << " samples present";
            return ::testing::AssertionSuccess();
        }
        at += 8 + size + (size & 1);
    }
    return ::testing::AssertionFailure() << path << " has no data chunk";
}

// Whether every line of a text recording is a whole number.
::testing::AssertionResult whole_lines(const fs::path& path, std::size_t& lines) {
    const std::string text = slurp(path);
    if (!text.empty() && text.back() != '\n')
        return ::testing::AssertionFailure() << path << " ends inside a line";
    std::istringstream in(text);
    lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        char* end = nullptr;
        std::strtod(line.c_str(), &end);
        if (line.empty() || *end != '\0')
            return ::testing::AssertionFailure() << "line " << lines + 1 << ": \"" << line << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Two runners recording into the same output: the second is refused each
// file the first holds, clearly, and the first's files stay its own. (Each
// file is locked for its recording; a second runner does not wait for it.)
TEST_F(MxhostTest, ASecondRunnerIsRefusedTheFilesTheFirstRecords) {
    FedRunner first(dir_, "-o o", "first");
    ASSERT_TRUE(first.started());
    first.feed("new s sig~ 0.5\nrecord s 0 same.txt\nrecord s 0 same.wav\n");
    ASSERT_TRUE(wait_for(file("o/same.wav"), 1));
    for (const char* name : {"same.txt", "same.wav"}) {
        SCOPED_TRACE(name);
        MxhostResult second =
            run(std::string("new s sig~ 0.25\nrecord s 0 ") + name + "\nrun 1s\n", "-o o");
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, std::string("patch.mxs:2: cannot record into \"") + name +
                                  "\": another program is recording into o/" + name +
                                  " (another runner with the same output?)\n");
    }
    first.feed("run 10v\n");
    EXPECT_EQ(first.finish(), 0) << slurp(file("first.err"));
    EXPECT_EQ(read_txt("o/same.txt"), std::vector<double>(640, 0.5));
    EXPECT_EQ(read_wav("o/same.wav").samples, std::vector<double>(640, 0.5));
    // Once the first has ended, the file is anyone's.
    EXPECT_EQ(run("new s sig~ 0.25\nrecord s 0 same.txt\nrun 1v\n", "-o o").status, 0);
    EXPECT_EQ(read_txt("o/same.txt"), std::vector<double>(64, 0.25));
}

// SIGINT, SIGTERM and SIGHUP each stop the script, during a run or before
// it (the runner waiting for its next line), with an error; every recording
// is whole: the text ends after a whole number, the WAV header counts what
// the file holds, and both hold the same samples.
TEST_F(MxhostTest, SignalsLeaveEveryRecordingWhole) {
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        for (bool during_run : {true, false}) {
            const std::string name = std::string(strsignal(number)) + (during_run ? " run" : "");
            SCOPED_TRACE(name);
            const fs::path out = dir_ / ("out" + std::to_string(number) + (during_run ? "r" : ""));
            FedRunner runner(dir_, "-o '" + out.string() + "'", "runner");
            ASSERT_TRUE(runner.started());
            runner.feed("new s sine~ 440 0.3333333\nrecord s 0 x.txt\nrecord s 0 x.wav\n");
            if (during_run) {
                runner.feed("run 100000s\n");
                ASSERT_TRUE(wait_for(out / "x.txt", 200000));
            } else {
                ASSERT_TRUE(wait_for(out / "x.wav", 1));
            }
            runner.signal(number);
            EXPECT_EQ(runner.finish(), 1);
            const std::string err = slurp(file("runner.err"));
            EXPECT_NE(err.find(": interrupted\n"), std::string::npos) << err;
            std::size_t lines = 0, samples = 0;
            EXPECT_TRUE(whole_lines(out / "x.txt", lines));
            EXPECT_TRUE(wav_sizes_match(out / "x.wav", samples));
            EXPECT_EQ(lines, samples);
            if (!during_run) {
                EXPECT_EQ(samples, 0u);
            }
        }
}

// A disk that fills during a run (here a file size limit): the error is
// printed once, and the WAV header counts the samples the file holds.
TEST_F(MxhostTest, AFullDiskLeavesTheWavHeaderTrue) {
    // dash counts the limit in 512-byte blocks: 64 KiB.
    env_ = "ulimit -f 128 && trap '' XFSZ && " + env_;
    MxhostResult r = run("new s sine~ 440\nrecord s 0 x.wav\nrun 2s\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("cannot write x.wav: "), r.err.rfind("cannot write x.wav: ")) << r.err;
    EXPECT_EQ(r.err.rfind("patch.mxs:3: cannot write x.wav: ", 0), 0u) << r.err;
    std::size_t samples = 0;
    EXPECT_TRUE(wav_sizes_match(file("x.wav"), samples));
    EXPECT_GT(samples, 0u);
    const WavContents wav = read_wav("x.wav");
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.samples.size(), samples);
}

// A recording's name thousands of folders deep is made and checked folder
// by folder, each folder once; a link on the way is still checked.
TEST_F(MxhostTest, DeepRecordingNamesAreCheckedFolderByFolder) {
    std::string deep;
    for (int i = 0; i < 1500; ++i)
        deep += "d/";
    MxhostResult r = run("new s sig~ 1\nrecord s 0 " + deep + "x.txt\nrun 1v\n", "-o o");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_txt("o/" + deep + "x.txt").size(), 64u);
    // A link deep down that leads back up inside, and one that leads out.
    fs::create_directory_symlink("../..", file("o/" + deep + "up"));
    fs::create_directory_symlink(dir_, file("o/" + deep + "out"));
    r = run("new s sig~ 1\nrecord s 0 " + deep + "up/y.txt\nrun 1v\n", "-o o");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_txt("o/" + deep.substr(4) + "y.txt").size(), 64u);
    r = run("new s sig~ 1\nrecord s 0 " + deep + "out/z.txt\nrun 1v\n", "-o o");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("leads outside the output folder o (\"out\" is a symbolic link)"),
              std::string::npos)
        << r.err.substr(0, 300);
    EXPECT_FALSE(fs::exists(file("z.txt")));
}

// An output folder on a read-only file system: the error says so (it said
// the folder did not exist). A read-only mount needs a mount namespace.
TEST_F(MxhostTest, AnOutputFolderThatCannotBeMadeSaysWhy) {
    fs::create_directories(file("ro"));
    if (std::system("unshare -rm true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    env_ = "unshare -rm sh -c 'mount -t tmpfs -o ro none ro && exec \"$0\" \"$@\"' " + env_;
    MxhostResult r = run("new s sig~ 1\nrecord s 0 x.txt\n", "-o ro/out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "patch.mxs:2: cannot record into \"x.txt\": the output folder ro/out cannot "
                     "be made: Read-only file system\n");
}

// wav~ given a named pipe refuses it at once, in a run and in --check: it
// does not wait for a writer.
TEST_F(MxhostTest, WavPlayerRefusesANamedPipeAtOnce) {
    ASSERT_EQ(::mkfifo(file("pipe.wav").c_str(), 0600), 0);
    env_ = "timeout 20 " + env_; // ends a runner that waits, which fails the test
    for (const char* args : {"", "--check"}) {
        SCOPED_TRACE(args);
        MxhostResult r = run("new w wav~ pipe.wav\n", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("patch.mxs:1: "), std::string::npos) << r.err;
        if (*args == '\0') {
            EXPECT_NE(r.out.find("console: wav~: cannot play pipe.wav: it is a named pipe, not a "
                                 "sound file"),
                      std::string::npos)
                << r.out;
        }
    }
}

// The sanitizers reserve terabytes of address space: no limit fits them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MX_SANITIZED 1
#endif
#endif

#if !defined(MX_SANITIZED)
// A module file too large for the memory left (a sparse 200 MiB bundle
// executable, the runner held to 150 MiB of address space): the error names
// the bundle and the lack of memory, not a bare std::bad_alloc.
TEST_F(MxhostTest, AModuleTooLargeForMemoryIsNamed) {
    // An emulator (qemu-user) reserves more address space than the limit
    // leaves for the runner itself.
    if (std::string_view(MXHOST_EMULATOR) != "")
        GTEST_SKIP() << "the runner runs under an emulator, whose own memory the limit would cut";
    const fs::path contents = file("mods/mxhuge.mxo/Contents");
    fs::create_directories(contents / "MacOS");
    std::ofstream(contents / "Info.plist")
        << "<plist><dict><key>CFBundleExecutable</key><string>mxhuge</string></dict></plist>";
    std::ofstream(contents / "MacOS" / "mxhuge").close();
    fs::resize_file(contents / "MacOS" / "mxhuge", std::uintmax_t{200} << 20);
    env_ = "ulimit -v 153600 && " + env_;
    MxhostResult r = run("new h mxhuge\n", "-p mods");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("mods/mxhuge.mxo: out of memory reading it"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
}
#endif

} // namespace
