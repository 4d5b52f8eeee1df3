// The project's externals through the runner, against their worked examples.
// Each test fails when its external is not built.
#include "duvane_worked_example.h"
#include "moirel_first_bang.h"
#include "run_mxhost.h"

#include <sndfile.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Asserts that module_built(name) holds, so a test whose external is not built fails at this line
// instead of being skipped, and the rest of the test does not run.
#define REQUIRE_MODULE(name) ASSERT_TRUE(module_built(name))

// An impulse for wav~: 1, then zeros.
void write_impulse(const std::filesystem::path& path, int frames) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    // A float WAV holds the impulse's 1.0 and its zeros exactly, so the worked example sees
    // exactly 1 followed by zeros.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<double> samples(static_cast<std::size_t>(frames), 0.0);
    // Sample 0 is the impulse; `frames` must be at least 1 for this index to exist.
    samples[0] = 1.0;
    sf_write_double(f, samples.data(), frames);
    sf_close(f);
}

// duvane~ 1000 0.5 at 44100 Hz, input 1 followed by zeros, in each mode.
TEST_F(MxhostTest, DuvaneWorkedExample) {
    REQUIRE_MODULE("duvane~");
    write_impulse(file("impulse.wav"), 64);
    // Each row gives one mode and the first four outputs expected for it. The whole script runs
    // again for each row, so every mode starts from a fresh duvane~ object.
    for (const duvane_worked_row& row : duvane_worked_example) {
        const int mode = row.mode;
        MxhostResult r = run("new in wav~ impulse.wav\n"
                             "new f duvane~ 1000 0.5\n"
                             "connect in 0 f 0\n"
                             "send f 0 " +
                             std::to_string(mode) +
                             "\n"
                             "record f 0 out.txt\n"
                             "run 1v\n");
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<double> out = read_txt("out.txt");
        ASSERT_EQ(out.size(), 64u);
        // Only the first four of the 64 samples are checked against the row; the rest of the
        // vector is not compared.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[static_cast<std::size_t>(i)], row.out[i])
                << "mode " << mode << " sample " << i;
    }
}

TEST_F(MxhostTest, DuvaneArgumentErrorsGoToTheConsole) {
    REQUIRE_MODULE("duvane~");
    MxhostResult r = run("new f duvane~ 1000 1\n");
    // A bad creation argument is reported only as a console line on standard output. The script
    // itself still ends with status 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "console: duvane~: expected float for param 2 (resonance)\n");
}

// "in2" 15, then "int" 4, before audio: 0.46875, 0, 0.46875, 0, ...
TEST_F(MxhostTest, TivokToneExample) {
    REQUIRE_MODULE("tivok~");
    MxhostResult r = run("new t tivok~\n"
                         "send t 2 15\n"
                         "send t 0 4\n"
                         "record t 0 out.txt\n"
                         "run 1v\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "console: tivok~ (back in the game, zorq!)\n");
    std::vector<double> out = read_txt("out.txt");
    ASSERT_EQ(out.size(), 64u);
    // A pure alternation of 0.46875 and 0.0 over the whole vector, with nothing settling in first.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i % 2 == 0 ? 0.46875 : 0.0) << "sample " << i;
}

// The playback rate is steps per sample: 2 doubles the pitch, and rates below
// 1 (a divisor below 256) raise it too, as the example and the README say.
// The pitch is counted as level changes of a pure tone in one second.
TEST_F(MxhostTest, TivokRatesBelowOneSoundHigher) {
    REQUIRE_MODULE("tivok~");
    // Runs one second at the given rate on inlet 6 and returns the count of neighbouring samples
    // that differ. At a constant pitch, this count grows with the pitch.
    auto changes_at = [&](const char* rate) {
        MxhostResult r = run(std::string("new t tivok~\nsend t 0 4\nsend t 1 20\nsend t 2 10\n"
                                         "send t 6 ") +
                             rate + "\nrecord t 0 out.txt\nrun 1s\n");
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<double> out = read_txt("out.txt");
        int changes = 0;
        for (std::size_t i = 1; i < out.size(); ++i)
            changes += out[i] != out[i - 1];
        return changes;
    };
    const int at_one = changes_at("1.");
    // The margin of 2 lets the doubled rate gain or lose a level change or two against twice the
    // count at rate 1.
    EXPECT_NEAR(changes_at("2."), 2 * at_one, 2);
    EXPECT_GT(changes_at("0.5"), 2 * at_one);
    EXPECT_GT(changes_at("0.9"), at_one);
}

TEST_F(MxhostTest, TivokHasNo32BitChain) {
    REQUIRE_MODULE("tivok~");
    MxhostResult r = run("new t tivok~\nrun 1v\n", "--chain 32");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("patch.mxs:2: t (tivok~), made on line 1, has no method for the 32-bit "
                          "signal chain",
                          0),
              0u)
        << r.err;
}

TEST_F(MxhostTest, MoirelsFirstBang) {
    REQUIRE_MODULE("moirels");
    MxhostResult r = run("new m moirels\nprint m 0\nsend m 0 bang\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = r.out_lines();
    // The creation message comes first, then each line of the reference output, prefixed "m 0: "
    // because "print m 0" shows outlet 0.
    std::vector<std::string> expected{"console: moirels by tobrin"};
    for (const std::string& line : moirel_first_bang_lines())
        expected.push_back("m 0: " + line);
    EXPECT_EQ(lines, expected);
}

// Armed with 3 frames of 100 samples: -1 until the frame start at sample 200,
// the counter for three frames, -0.1 at sample 500, then -1.
TEST_F(MxhostTest, SelkinRepeatsThreeFrames) {
    REQUIRE_MODULE("selkin~");
    for (const char* chain : {"--chain 64", "--chain 32", "--chain 64 --inplace --vectorsize 7"}) {
        // 192 then 448 samples make 640. With --vectorsize 7, a partial vector counts whole: 192
        // becomes 28 vectors of 7, which is 196 samples, and 448 is 64 vectors, for 644 samples in
        // all. That is why the next check is a minimum, not an exact size.
        MxhostResult r = run("new sync ramp~ 100\n"
                             "new rep selkin~ 3\n"
                             "connect sync 0 rep 0\n"
                             "record rep 0 out.txt\n"
                             "run 192\n"
                             "send rep 0 bang\n"
                             "run 448\n",
                             chain);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<double> out = read_txt("out.txt");
        ASSERT_GE(out.size(), 640u) << chain;
        bool bits32 = std::string(chain).find("32") != std::string::npos;
        for (std::size_t i = 0; i < 640; ++i) {
            double expected = -1.0;
            // The counter runs 0 to 299 over the three frames, starting at sample 200.
            if (i >= 200 && i < 500) expected = static_cast<double>(i - 200);
            // In the 32-bit chain the sample is stored as a float, so the expected value is -0.1
            // rounded to float and then widened.
            if (i == 500) expected = bits32 ? static_cast<double>(-0.1f) : -0.1;
            ASSERT_EQ(out[i], expected) << chain << ", sample " << i;
        }
    }
}

} // namespace

namespace {

// Every example in examples/ runs without an error. The runner itself tells
// which classes each example makes.
TEST_F(MxhostTest, ExamplesRun) {
    // These classes need no module; every other class an example makes must have its external
    // built.
    const std::set<std::string> builtin = {"sig~", "sine~", "noise~", "ramp~", "wav~"};
    int ran = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MXHOST_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".mxs") continue;
        std::ifstream in(entry.path());
        std::stringstream script;
        script << in.rdbuf();
        // --list-classes prints the class of each "new" line once, without carrying the script
        // out.
        MxhostResult classes = run(script.str(), "--list-classes");
        ASSERT_EQ(classes.status, 0) << entry.path() << ": " << classes.err;
        bool runnable = true;
        for (const std::string& cls : classes.out_lines())
            if (!builtin.count(cls)) {
                const auto built = module_built(cls);
                EXPECT_TRUE(built) << entry.path() << ": " << cls;
                if (!built) runnable = false;
            }
        // An example with a missing external has already failed the EXPECT above. Skipping it here
        // keeps it from also being reported as a failed run.
        if (!runnable) continue;
        MxhostResult r = run(script.str(), "-o renders");
        EXPECT_EQ(r.status, 0) << entry.path() << ": " << r.err;
        EXPECT_EQ(r.err, "") << entry.path();
        ++ran;
    }
    // Keeps a wrong or empty examples folder from passing with no example run.
    EXPECT_GT(ran, 0) << "no example in " << MXHOST_EXAMPLES_DIR;
}

} // namespace
