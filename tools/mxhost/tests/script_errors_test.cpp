// Bad scripts end with "patch.mxs:LINE: what is wrong" on standard error and
// a non-zero exit status, never a crash; refused messages are only console
// errors. The probe external's outlet 0 carries messages, outlet 1 a signal;
// its inlets 0 and 1 take signals, 3 and 4 only numbers.
#include "run_mxhost.h"

#include <sndfile.h>

#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

struct ErrorCase {
    const char* name;
    const char* script;
    int line;
    const char* message; // a part of the error text
    const char* args = "";
};

// Test listings show the case by its name.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const two_probes = "new a mxprobe~\nnew b mxprobe~\n";

// The runner's "looked for" list for the class nosuch~ searched in DIRS, in
// order: every kind of module in each folder (Linux x86-64 and arm64 also
// load macOS bundles).
std::string looked_for_nosuch(const std::vector<std::string>& dirs) {
    std::string looked_for;
    for (const std::string& dir : dirs)
        for (const char* suffix : {
                 MX_MODULE_SUFFIX
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
                 , ".mxo"
#endif
             })
            looked_for += (looked_for.empty() ? "" : ", ") + dir + "/nosuch~" + suffix;
    return looked_for;
}

class ScriptErrors : public MxhostTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScriptErrors, NameTheLineAndFail) {
    const ErrorCase& c = GetParam();
    MxhostResult r = run(std::string(two_probes) + c.script, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string expected = "patch.mxs:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One error, and the lines after it were not carried out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out.find("after"), std::string::npos) << r.out;
}

const ErrorCase error_cases[] = {
    {"UnknownCommand", "frobnicate a\nassist a inlet 0 after\n", 3,
     "unknown command \"frobnicate\""},
    {"UnknownObject", "send nobody 0 1\n", 3, "no object named \"nobody\""},
    {"ClassNotFound", "new c nosuch~ 1 2\n", 3, "no external \"nosuch~\""},
    {"NameTaken", "# a comment\nnew a sig~ 1\n", 4,
     "an object named \"a\" exists already (line 1)"},
    {"NoSuchInlet", "connect a 0 b 9\n", 3, "b (mxprobe~) has no inlet 9 (it has 5)"},
    {"NoSuchInletForSend", "send b 5 1\n", 3, "b (mxprobe~) has no inlet 5"},
    {"InletNeverMade", "connect a 0 b 2\n", 3, "b (mxprobe~) has no inlet 2"},
    {"NoSuchOutlet", "connect a 2 b 0\n", 3, "a (mxprobe~) has no outlet 2 (it has 2)"},
    {"NegativeOutlet", "print a -1\n", 3, "has no outlet -1"},
    {"NotANumber", "connect a one b 0\n", 3, "\"one\" is not an outlet number"},
    {"SignalIntoMessageInlet", "connect a 1 b 3\n", 3,
     "outlet 1 of a (mxprobe~) carries a signal, but inlet 3 of b (mxprobe~) takes no signal"},
    {"CycleOfTwo", "connect a 1 b 0\nconnect b 1 a 1\n", 4, "cycle of signal cords: b -> a -> b"},
    {"CycleOfOne", "connect a 1 a 0\n", 3, "cycle of signal cords: a -> a"},
    {"BadDurationUnit", "run 2x\n", 3, "\"2x\" is not a duration"},
    {"NegativeDuration", "run -5\n", 3, "\"-5\" is not a duration"},
    {"FractionOfASample", "run 1.5\n", 3, "\"1.5\" is not a duration"},
    {"EmptySeconds", "run s\n", 3, "\"s\" is not a duration"},
    {"FarTooLong", "run 99999999999999v\n", 3, "is not a duration"},
    {"RunWithoutDuration", "run\n", 3, "expected: run DURATION"},
    {"PrintSignalOutlet", "print a 1\n", 3,
     "outlet 1 of a (mxprobe~) carries a signal, not messages"},
    {"RecordMessageOutlet", "record a 0 x.wav\n", 3, "carries messages: print it instead"},
    {"RecordUnknownType", "record a 1 x.mp3\n", 3, "must end in .wav or .txt"},
    {"RecordOneFileTwice", "record a 1 x.txt\nrecord b 1 x.txt\n", 4, "already being recorded"},
    {"RecordOneFileByTwoNames", "record a 1 x.txt\nrecord b 1 ./sub/../x.txt\n", 4,
     "already being recorded"},
    {"AssistWhat", "assist a middle 0\n", 3, "inlet or an outlet"},
    {"CreationArgumentOfWrongType", "new c mxprobe~ hello\n", 3, "could not be made"},
    {"ConstructorRefuses", "new c mxprobe~ -1\n", 3, "could not be made"},
    {"No32BitMethod", "new only mxonly64~\nrun 10v\n", 4,
     "only (mxonly64~), made on line 3, has no method for the 32-bit signal chain (\"dsp\")",
     "--chain 32"},
    {"No32BitMethodAtDsp", "new only mxonly64~\ndsp\n", 4, "has no method for the 32-bit",
     "--chain 32"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScriptErrors, ::testing::ValuesIn(error_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Lines that are wrong in every way end the script with an error, never a crash.
TEST_F(MxhostTest, GarbageNeverCrashes) {
    const char* lines[] = {
        "new",
        "new x",
        "new x ../mxprobe~",
        "new x /etc/passwd",
        "new x .",
        "connect a",
        "connect a 0 b 0 extra",
        "connect a 99999999999999999999 b 0",
        "connect a 1 b -1",
        "send a",
        "send a 0",
        "send a -1 1",
        "send a 4 nan",
        "send a 3 99999999999999999999999",
        "record a 1",
        "record a 1 patch.mxs/y.wav",
        "record a 1 .wav",
        "assist a inlet",
        "assist a inlet 99999999999",
        "run 1e9s",
        "run 0.0000001ms",
        "run 10vv",
        "run v",
        "dsp now",
        "disable",
        "\xff\xfe\x01 \x7f",
        "new \xc3\xa9 sig~ \xc3\xa9",
    };
    for (const char* line : lines) {
        MxhostResult r = run(std::string("new a mxprobe~\nnew b sig~ 1\n") + line + "\n");
        EXPECT_TRUE(r.status == 0 || r.status == 1) << line << ": status " << r.status;
        if (r.status == 1) {
            EXPECT_EQ(r.err.rfind("patch.mxs:3: ", 0), 0u) << line << ": " << r.err;
        }
    }
}

TEST_F(MxhostTest, RefusedMessagesAreConsoleErrorsNotFatal) {
    MxhostResult r = run("new a mxprobe~\n"
                         "print a 0\n"
                         "send a 0 nosuch 1\n"
                         "send a 3 hello\n"
                         "send a 0 gimme 1 2.5 foo\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out_lines(),
              (std::vector<std::string>{"console: mxprobe~ loaded",
                                        "console: error: mxprobe~: no method for \"nosuch\"",
                                        "console: error: mxprobe~: inlet 3 takes only numbers, "
                                        "not \"hello\"",
                                        "a 0: 1 2.5 foo"}));
}

TEST_F(MxhostTest, NonSignalObjectCannotBeDisabled) {
    MxhostResult r = run("new a mxprobe~\nnew m moirels\ndisable m\n");
    ASSERT_TRUE(module_built("moirels"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("patch.mxs:3: m (moirels) is not a signal object"), std::string::npos)
        << r.err;
}

// The recording written before an error is a whole, readable WAV file.
TEST_F(MxhostTest, WavFilesAreValidAfterAnError) {
    for (const char* chain : {"--chain 32", "--chain 64"}) {
        MxhostResult r = run("new s sig~ 0.25\n"
                             "record s 0 before.wav\n"
                             "run 1000\n"
                             "connect s 0 s 0\n",
                             chain);
        EXPECT_EQ(r.status, 1) << chain;
        WavContents w = read_wav("before.wav");
        ASSERT_TRUE(w.ok) << chain;
        EXPECT_EQ(w.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(w.sample_rate, 44100);
        EXPECT_EQ(w.channels, 1);
        ASSERT_EQ(w.samples.size(), 1024u); // 16 vectors of 64
        for (double v : w.samples)
            ASSERT_EQ(v, 0.25);
    }
}

TEST_F(MxhostTest, UsageErrors) {
    const char* bad[] = {"--vectorsize 0", "--vectorsize 4097", "--chain 16", "--samplerate -1",
                         "--samplerate x", "--nonsense",        "-o"};
    for (const char* args : bad) {
        MxhostResult r = run("new s sig~ 1\n", args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: mxhost"), std::string::npos) << args;
    }
    MxhostResult missing = run("", "", false, "no-such-script.mxs");
    EXPECT_EQ(missing.status, 2);
}

// Modules are looked for in the -p folders, then MXHOST_PATH, then the build's.
TEST_F(MxhostTest, SearchPathOrder) {
    env_ = "env MXHOST_PATH=/env/one::/env/two";
    MxhostResult r = run("new x nosuch~\n", "-p /p/one -p=/p/two");
    EXPECT_EQ(r.status, 1);
    // Each folder in turn, every kind of module in it.
    const std::string looked_for =
        looked_for_nosuch({"/p/one", "/p/two", "/env/one", "/env/two", MX_MODULE_DIR});
    EXPECT_EQ(r.err, "patch.mxs:1: no external \"nosuch~\" (looked for " + looked_for + ")\n");
    // The probe is found in a -p folder behind one without it.
    EXPECT_EQ(run("new a mxprobe~\n", "-p /p/one -p " MX_TEST_MODULE_DIR).status, 0);
}

// Empty entries of MXHOST_PATH (leading, trailing, doubled, or the whole
// variable) are skipped, as the help says: no folder is searched for them,
// the current folder included.
TEST_F(MxhostTest, EmptyMxhostPathEntriesAreSkipped) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {":/env/one:", {"/env/one"}},
        {"/env/one:::/env/two", {"/env/one", "/env/two"}},
        {":", {}},
        {"", {}},
    };
    for (const auto& [value, dirs] : cases) {
        SCOPED_TRACE(value);
        env_ = std::string("env MXHOST_PATH='") + value + "'";
        MxhostResult r = run("new x nosuch~\n");
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> searched = dirs;
        searched.push_back(MX_MODULE_DIR);
        const std::string looked_for = looked_for_nosuch(searched);
        EXPECT_EQ(r.err, "patch.mxs:1: no external \"nosuch~\" (looked for " + looked_for + ")\n");
    }
    EXPECT_NE(run("", "--help").out.find("its empty entries are skipped"), std::string::npos);
}

// The test modules are not on the default path: a script finds them only
// when told where they are.
TEST_F(MxhostTest, TestModulesAreNotOnTheDefaultPath) {
    env_ = "env -u MXHOST_PATH";
    MxhostResult r = run("new a mxprobe~\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("patch.mxs:1: no external \"mxprobe~\"", 0), 0u) << r.err;
}

TEST_F(MxhostTest, ScriptFromStandardInput) {
    MxhostResult r = run("new a mxprobe~\nprint a 0\nsend a 0 bang\nbogus\n", "", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out_lines(), (std::vector<std::string>{"console: mxprobe~ loaded", "a 0: 1"}));
    EXPECT_EQ(r.err.rfind("stdin:4: unknown command \"bogus\"", 0), 0u) << r.err;
}

} // namespace

namespace {

// A recording's name is a path inside the output folder: names that leave it
// (absolute, climbing out with "..", through a symbolic link that leads out)
// are refused on their line, and nothing is written outside. The file itself
// is never a link (not even one to a file that does not exist yet), a named
// pipe (refused at once, never waited on) or a folder; a folder link that
// stays inside is followed.
TEST_F(MxhostTest, RecordingsStayInsideTheOutputFolder) {
    namespace fs = std::filesystem;
    fs::create_directories(file("out/sub"));
    fs::create_directories(file("outside"));
    fs::create_directory_symlink(dir_, file("out/up"));
    fs::create_directory_symlink("sub", file("out/inner"));
    fs::create_symlink(file("outside/escaped.txt"), file("out/link.txt"));
    fs::create_symlink(file("outside/escaped.wav"), file("out/link.wav"));
    fs::create_symlink("sub/kept.txt", file("out/inner-link.txt"));
    ASSERT_EQ(::mkfifo(file("out/pipe.wav").c_str(), 0600), 0);
    // Today's runner must not wait on the pipe; if it does, this ends it.
    env_ = "timeout 20 " + env_;
    const std::string absolute = file("abs.txt").string();
    const struct {
        std::string name;
        const char* error; // nullptr: accepted
        const char* lands; // where an accepted file lands, below the test folder
    } cases[] = {
        {"x.txt", nullptr, "out/x.txt"},
        {"sub dir/y.txt", nullptr, "out/sub dir/y.txt"},
        {"sub/../z.txt", nullptr, "out/z.txt"},
        {"inner/w.txt", nullptr, "out/sub/w.txt"},
        {"../escaped.txt", "leads outside the output folder", nullptr},
        {"sub/../../escaped.txt", "leads outside the output folder", nullptr},
        {"up/escaped.txt", "leads outside the output folder", nullptr},
        {"up/made/escaped.txt", "leads outside the output folder", nullptr},
        {absolute, "not an absolute path", nullptr},
        {"link.txt", "\"link.txt\" is a symbolic link", nullptr},
        {"link.wav", "\"link.wav\" is a symbolic link", nullptr},
        {"inner-link.txt", "\"inner-link.txt\" is a symbolic link", nullptr},
        {"pipe.wav", "\"pipe.wav\" is a named pipe, not a regular file", nullptr},
        {"sub", "the name must end in .wav or .txt", nullptr},
        {"sub.txt/", "the name must end in .wav or .txt", nullptr},
        {std::string(300, 'a') + ".wav", "is too long a name for the file system", nullptr},
        {"sub/" + std::string(300, 'a') + "/x.txt", "is too long a name for the file system",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MxhostResult r = run("new a mxprobe~\nrecord a 1 " + c.name + "\nrun 1v\n", "-o out");
        if (c.error) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.rfind("patch.mxs:2: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(read_txt(c.lands).size(), 64u);
        }
    }
    EXPECT_FALSE(fs::exists(file("escaped.txt")));
    EXPECT_FALSE(fs::exists(file("made")));
    EXPECT_TRUE(fs::is_empty(file("outside")));
    EXPECT_FALSE(fs::exists(file("out/sub/kept.txt")));
    EXPECT_FALSE(fs::exists(absolute));
}

// One file is recorded once, whatever names lead to it: the second name is
// refused on its line, and the first recording stays whole.
TEST_F(MxhostTest, OneFileIsRecordedOnceWhateverItsName) {
    namespace fs = std::filesystem;
    fs::create_directories(file("out/sub"));
    fs::create_directory_symlink("sub", file("out/inner"));
    std::ofstream(file("out/x.txt")) << "old\n";
    fs::create_hard_link(file("out/x.txt"), file("out/hard.txt"));
    const std::pair<const char*, const char*> cases[] = {
        {"x.txt", "x.txt"},
        {"x.txt", "./sub/../x.txt"},
        {"x.txt", "hard.txt"},
        {"sub/y.txt", "inner/y.txt"},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(std::string(first) + " and " + second);
        MxhostResult r = run(std::string("new a mxprobe~\nnew b sig~ 1\nrecord a 1 ") + first +
                                 "\nrun 1v\nrecord b 0 " + second + "\nrun 1v\n",
                             "-o out");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("patch.mxs:5: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("already being recorded, as \"" + std::string(first) + "\""),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_txt(std::string("out/") + first).size(), 64u);
    }
}

// At a terminal a wrong line is reported and the session goes on: a record
// line that failed can be typed again, and fails for its own reason again.
TEST_F(MxhostTest, AFailedRecordCanBeRetriedAtATerminal) {
    std::ofstream(file("typed.txt")) << "new a mxprobe~\n"
                                        "record a 1 patch.mxs/x.txt\n"
                                        "record a 1 patch.mxs/x.txt\n";
    std::ofstream(file("patch.mxs")) << "";
    const std::string command = "cd '" + dir_.string() + "' && script -qec '" +
                                std::string(MXHOST_BIN) + " -' /dev/null < typed.txt > tty.txt";
    std::system(command.c_str()); // exits 1: the session had errors
    const std::string tty = slurp(file("tty.txt"));
    EXPECT_EQ(tty.find("already being recorded"), std::string::npos) << tty;
    EXPECT_NE(tty.find("stdin:3: "), std::string::npos) << tty;
}

} // namespace
