// What the runner makes of input that is not what a script should be: the
// wrong kind of file, odd line endings and bytes, words where numbers belong,
// an output that cannot be written. Each gets a clear error, never a silent
// surprise.
#include "run_mxhost.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

TEST_F(MxhostTest, FolderAsScriptCannotBeRead) {
    std::filesystem::create_directory(file("folder.mxs"));
    MxhostResult r = run("", "", false, "folder.mxs");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "mxhost: cannot read folder.mxs\n");
}

// Creation arguments that are not numbers are refused, as "sig~ 0.5v" is.
TEST_F(MxhostTest, SourcesRefuseWordsForNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"sine~ 440hz", "console: sine~: creation argument 1 must be a number, got \"440hz\""},
        {"sine~ 440 0.5 low", "console: sine~: creation argument 3 must be a number, got \"low\""},
        {"noise~ seven", "console: noise~: creation argument 1 must be a number, got \"seven\""},
        {"sig~ 0.5v", "console: error: sig~: creation argument 1 must be a number, got \"0.5v\""},
    };
    for (const auto& [box, console] : cases) {
        SCOPED_TRACE(box);
        MxhostResult r = run(std::string("new s ") + box + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out_lines(), std::vector<std::string>{console});
        EXPECT_NE(r.err.find("patch.mxs:1: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("could not be made"), std::string::npos) << r.err;
    }
}

// Lines may end in "\n", "\r\n" or a lone "\r"; a byte-order mark before the
// first line is skipped.
TEST_F(MxhostTest, LineEndingsAndByteOrderMark) {
    MxhostResult r = run("\xEF\xBB\xBFnew a sig~ 1\rassist a inlet 0\r\n"
                         "assist a outlet 0\rbogus\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out_lines(), (std::vector<std::string>{"a inlet 0: (no assist text)",
                                                       "a outlet 0: (no assist text)"}));
    EXPECT_EQ(r.err, "patch.mxs:4: unknown command \"bogus\" (new, connect, send, record, "
                     "print, assist, disable, enable, dsp, run)\n");
}

// Error texts show control bytes (a NUL among them) as \xNN and cut an
// overlong word, so what is shown is whole, visible and short.
TEST_F(MxhostTest, ErrorTextsShowControlBytesAndCapLongWords) {
    const char with_nul[] = "new a sig~ 1\nsend a 0 1\0 2\n";
    MxhostResult nul = run(std::string(with_nul, sizeof with_nul - 1));
    EXPECT_EQ(nul.status, 1);
    EXPECT_EQ(nul.err, "patch.mxs:2: this line holds a NUL byte: is this a script? "
                       "(send a 0 1\\x00 2)\n");

    MxhostResult escape = run("frob\x1b[31mnicate\n");
    EXPECT_EQ(escape.err, "patch.mxs:1: unknown command \"frob\\x1B[31mnicate\" (new, connect, "
                          "send, record, print, assist, disable, enable, dsp, run)\n");

    MxhostResult huge = run("new a sig~ 1\nsend nobody" + std::string(100000, 'x') + " 0 1\n");
    EXPECT_EQ(huge.status, 1);
    EXPECT_LT(huge.err.size(), 300u);
    EXPECT_EQ(huge.err.rfind("patch.mxs:2: no object named \"nobodyxxx", 0), 0u) << huge.err;
    EXPECT_NE(huge.err.find("xxx...\n"), std::string::npos) << huge.err;
}

// A line of a megabyte and more is no script line: an error, not memory.
TEST_F(MxhostTest, OverlongLineIsAnError) {
    MxhostResult r = run("new a sig~ 1\n# " + std::string(2u << 20, 'x') + "\nbogus\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "patch.mxs:2: this line is longer than 1048576 bytes: is this a script?\n");
}

// Input that never ends a line is read only up to the limit, in every mode.
TEST_F(MxhostTest, EndlessLineStopsAtTheLimit) {
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    env_ = "timeout 60 " + env_; // the old runner read for ever
    for (const char* mode : {"", "--check", "--list-classes", "--list-modules"}) {
        MxhostResult r = run("", mode, false, "/dev/zero");
        EXPECT_EQ(r.status, 1) << mode;
        EXPECT_EQ(r.err, "/dev/zero:1: this line is longer than 1048576 bytes: is this a script?\n")
            << mode;
    }
}

// An empty folder name on the command line is refused: it would name the
// current folder to one reader and nothing to another.
TEST_F(MxhostTest, EmptyFolderNamesAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"-p ''", "mxhost: -p: an empty folder name (for the current folder, write -p .)\n"},
        {"-p=", "mxhost: -p: an empty folder name (for the current folder, write -p .)\n"},
        {"--list-modules -p ''",
         "mxhost: -p: an empty folder name (for the current folder, write -p .)\n"},
        {"-o ''", "mxhost: -o: an empty folder name (for the current folder, write -o .)\n"},
    };
    for (const auto& [args, error] : cases) {
        MxhostResult r = run("new s sig~ 1\nrecord s 0 x.txt\nrun 1v\n", args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind(error, 0), 0u) << args << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("x.txt"))) << args;
    }
    EXPECT_EQ(run("new s sig~ 1\nrecord s 0 x.txt\nrun 1v\n", "-o . -p .").status, 0);
}

// Standard output that cannot be written (a full disk) is a failure.
TEST_F(MxhostTest, UnwritableStandardOutputFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::ofstream(file("patch.mxs")) << "new a sig~ 1\nassist a inlet 0\nassist a inlet 0\n";
    std::string command = "cd '" + dir_.string() + "' && " + env_ +
                          " '" MXHOST_BIN "' patch.mxs > /dev/full 2> stderr.txt";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(slurp(file("stderr.txt")),
              "mxhost: cannot write standard output: No space left on device\n");
}

// Options take decimal numbers only: "0x10" is not 16 Hz.
TEST_F(MxhostTest, SampleRateIsDecimal) {
    for (const char* bad : {"0x10", "0X10", "inf", "nan", "16hz", " 16", "1e99"}) {
        MxhostResult r = run("new s sig~ 1\n", std::string("'--samplerate=") + bad + "'");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("is not a sample rate"), std::string::npos) << bad << r.err;
    }
    for (const char* good : {"16", "22050.5", "4.41e4"}) {
        MxhostResult r = run("new s sig~ 1\nrun 1v\n", std::string("--samplerate ") + good);
        EXPECT_EQ(r.status, 0) << good << r.err;
    }
}

TEST_F(MxhostTest, VersionIsPrinted) {
    MxhostResult r = run("", "--version", false, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("mxhost ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
}

// A sparse 8-bit WAV file of 32 MiB frames (a few KB on disk) would take
// 256 MiB and more to hold: wav~ refuses it, naming its limit.
TEST_F(MxhostTest, WavPlayerRefusesFilesBeyondItsLimit) {
    const std::uint32_t data = (1u << 25) + 1; // one byte a frame
    std::string header = "RIFF....WAVEfmt ";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](std::uint16_t v) {
        header.push_back(static_cast<char>(v & 0xFF));
        header.push_back(static_cast<char>(v >> 8));
    };
    put32(16);
    put16(1);     // PCM
    put16(1);     // mono
    put32(44100); // frames a second
    put32(44100); // bytes a second
    put16(1);     // bytes a frame
    put16(8);     // bits a sample
    header += "data";
    put32(data);
    std::uint32_t riff = static_cast<std::uint32_t>(header.size()) - 8 + data;
    for (int i = 0; i < 4; ++i)
        header[static_cast<std::size_t>(4 + i)] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    std::ofstream(file("long.wav"), std::ios::binary) << header;
    std::filesystem::resize_file(file("long.wav"), header.size() + data);

    MxhostResult r = run("new w wav~ long.wav\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("console: wav~: cannot play long.wav: 33554433 frames; wav~ holds at "
                         "most 33554432"),
              std::string::npos)
        << r.out;
}

} // namespace
