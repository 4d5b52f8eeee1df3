// What tools ask the runner instead of reading scripts themselves: whether a
// script's objects and cords can be made (--check), and which classes and
// files it names (--list-classes, --list-recordings).
#include "run_mxhost.h"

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
                         "record s 0 my take.wav\n"
                         "new\n";
    MxhostResult classes = run(script, "--list-classes");
    EXPECT_EQ(classes.status, 0) << classes.err;
    EXPECT_EQ(classes.out_lines(), (std::vector<std::string>{"sine~", "nosuch~"}));
    MxhostResult files = run(script, "--list-recordings");
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.out_lines(), (std::vector<std::string>{"my take.wav", "sub/other.txt"}));
    EXPECT_EQ(run(script, "--check --list-classes").status, 2);
}

} // namespace
