// What tools ask the runner instead of reading scripts themselves: whether a
// script's objects and cords can be made (--check), and which classes and
// files it names (--list-classes, --list-recordings), and which module
// serves each class (--list-modules).
#include "run_mxhost.h"

#include "mx/host.h"

#include <unistd.h>

namespace {

// --check makes the objects and cords and carries out nothing else: no
// message is sent, nothing is printed, recorded or run.
TEST_F(MxhostTest, CheckMakesObjectsAndCordsOnly) {
    MxhostResult ok = run("new s sine~ 440\n"
                          "new a mxprobe~\n"
                          "connect s 0 a 0\n"
                          "print a 0\n"
                          "send a 0 bang\n"
                          "assist a inlet 0\n"
                          "record a 1 take.wav\n"
                          "disable a\n"
                          "dsp\n"
                          "run 1s\n",
                          "--check");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(ok.out_lines(), std::vector<std::string>{"console: mxprobe~ loaded"});
    EXPECT_FALSE(std::filesystem::exists(file("take.wav")));

    // What cannot be made, and commands naming objects that do not exist, fail as usual.
    const std::pair<const char*, const char*> bad[] = {
        {"new s sine~ 440\nnew x nosuch~\n", "no external \"nosuch~\""},
        {"new a mxprobe~\nconnect a 1 a 0\n", "cycle"},
        {"new s sine~ 440\nsend t 0 1\n", "no object named \"t\""},
        {"new s sine~ 440\nrecord t 0 x.wav\n", "no object named \"t\""},
        {"run 1s\nfrobnicate\n", "unknown command \"frobnicate\""},
    };
    for (const auto& [script, error] : bad) {
        MxhostResult r = run(script, "--check");
        EXPECT_EQ(r.status, 1) << script;
        EXPECT_EQ(r.err.rfind("patch.mxs:2: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
    }
}

// The lists come from the script alone: nothing is loaded, so a class that
// is not built is listed too; each name once, in the order of first use;
// names with spaces whole.
TEST_F(MxhostTest, ListClassesAndRecordings) {
    const char* script = "# a comment: new x commented~\n"
                         "new s sine~ 440\n"
                         "new f nosuch~ 1000 0.5\n"
                         "new g sine~ 3\r\n"
                         "record f 0 my take.wav   # with a space\n"
                         "record g 0 sub/other.txt\n"
                         "record s 0 my take.wav\n";
    MxhostResult classes = run(script, "--list-classes");
    EXPECT_EQ(classes.status, 0) << classes.err;
    EXPECT_EQ(classes.out_lines(), (std::vector<std::string>{"sine~", "nosuch~"}));
    MxhostResult files = run(script, "--list-recordings");
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.out_lines(), (std::vector<std::string>{"my take.wav", "sub/other.txt"}));
    EXPECT_EQ(run(script, "--check --list-classes").status, 2);
}

struct Refused {
    const char* name;
    std::string script;
    const char* message; // a part of the error text on line 2
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

using EveryModeRefuses = MxhostParamTest<Refused>;

// Every mode reads a script the same way: a line a run refuses before it
// carries anything out is refused by --check and the listing modes too,
// with the run's message, and nothing after it is listed.
TEST_P(EveryModeRefuses, WhatARunRefuses) {
    const Refused& c = GetParam();
    const std::string script = "new s sig~ 1\n" + c.script + "\nnew after sine~ 1\n";
    const MxhostResult by_run = run(script);
    EXPECT_EQ(by_run.status, 1);
    EXPECT_EQ(by_run.err.rfind("patch.mxs:2: ", 0), 0u) << by_run.err;
    EXPECT_NE(by_run.err.find(c.message), std::string::npos) << by_run.err;
    EXPECT_LT(by_run.err.size(), 400u);
    for (const char* mode : {"--check", "--list-classes", "--list-recordings", "--list-modules"}) {
        SCOPED_TRACE(mode);
        const MxhostResult listed = run(script, mode);
        EXPECT_EQ(listed.status, 1);
        EXPECT_EQ(listed.err, by_run.err);
        EXPECT_EQ(listed.out.find("after"), std::string::npos) << listed.out;
    }
}

const Refused refused_cases[] = {
    {"NulInAClass", std::string("new m moi") + '\0' + "rels", "this line holds a NUL byte"},
    {"NulInARecording", std::string("record s 0 x") + '\0' + "y.txt", "this line holds a NUL byte"},
    {"LineOverOneMebibyte", "new m " + std::string(2u << 20, 'x'),
     "this line is longer than 1048576 bytes"},
    {"UnknownCommand", "frobnicate s", "unknown command \"frobnicate\""},
    {"NewWithoutClass", "new m", "expected: new NAME CLASS [ARGS...]"},
    {"RecordWithoutFile", "record s 0", "expected: record NAME OUTLET FILE"},
    {"ControlBytesInACommand", "fr\x1b]0;title\x07ob", "\"fr\\x1B]0;title\\x07ob\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, EveryModeRefuses, ::testing::ValuesIn(refused_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --list-modules names the file whose entry point registered each class,
// also a class it registered under a name no file has; the runner's own
// sources are "(built in)".
TEST_F(MxhostTest, ListModulesNamesTheModuleThatRegisteredEachClass) {
    const std::string module = MX_TEST_MODULE_DIR "/mxtwoclasses" MX_MODULE_SUFFIX;
    const MxhostResult r =
        run("new a mxtwoclasses\nnew b mxsecondclass\nnew s sig~ 1\n", "--list-modules");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(),
              (std::vector<std::string>{"mxtwoclasses\t" + module, "mxsecondclass\t" + module,
                                        "sig~\t(built in)"}));
    // A run makes both.
    EXPECT_EQ(run("new a mxtwoclasses\nnew b mxsecondclass\n").status, 0);
}

// A class --list-modules cannot load is reported as a run reports it: control
// bytes as \xNN, a huge name cut, on the line that names it.
TEST_F(MxhostTest, ListModulesShowsAClassAsARunDoes) {
    for (const std::string& cls : {std::string("a\x1b]0;title\x07"), std::string(100000, 'c')}) {
        const std::string script = "new s sig~ 1\nnew t " + cls + "\n";
        const MxhostResult by_run = run(script);
        const MxhostResult listed = run(script, "--list-modules");
        EXPECT_EQ(listed.status, 1);
        EXPECT_EQ(listed.err, by_run.err);
        EXPECT_EQ(listed.err.rfind("patch.mxs:2: no external \"", 0), 0u) << listed.err;
        EXPECT_EQ(listed.err.find('\x1b'), std::string::npos);
        EXPECT_LT(listed.err.size(), 2000u);
        EXPECT_EQ(listed.out, "sig~\t(built in)\n");
    }
}

// An empty folder on the search path is the current folder, and the module
// opened is the file that was found there, never a name the system's loader
// looks up along its own library path (which does not hold the test modules).
TEST(ModuleSearch, AnEmptyFolderIsTheCurrentOne) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(MX_TEST_MODULE_DIR);
    std::string served, error;
    try {
        served = mx::module_of_class("mxtwoclasses", {""});
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(error, "");
    EXPECT_EQ(std::filesystem::path(served),
              std::filesystem::path(MX_TEST_MODULE_DIR) / ("mxtwoclasses" MX_MODULE_SUFFIX));
}

} // namespace
