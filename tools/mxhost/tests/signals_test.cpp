// Signals through the runner: both chain widths, vector sizes 1 to 4096,
// in-place vectors, durations, exact text recordings, the built-in sources
// and WAV files, with the probe external (outlet 1 = in0 * gain + in1).
#include "run_mxhost.h"

#include <sndfile.h>

#include <cmath>
#include <fstream>

namespace {

// One row of the chain table. name becomes the test-name suffix, args is passed to the runner as
// its command line, and vector_size must match the vector size those args select, because it sets
// the expected recording length.
struct ChainCase {
    const char* name;
    const char* args;
    long vector_size;
};

// Makes gtest print a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class Chains : public MxhostTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chains, SamplesFollowTheCords) {
    // The expected sample is 2 * (i % 5) + 1. The ramp supplies i % 5, the two sig~ 0.5 cords sum
    // to 1.0 on inlet 1, and the gain is 2. For example, sample 7 gives 2 * 2 + 1 = 5.
    const ChainCase& c = GetParam();
    MxhostResult r = run("new r ramp~ 5\n"
                         "new s sig~ 0.5\n"
                         "new t sig~ 0.5\n"
                         "new p mxprobe~\n"
                         "connect r 0 p 0\n"
                         "connect s 0 p 1\n"
                         "connect t 0 p 1   # two cords into one inlet are summed\n"
                         "send p 0 gain 2.\n"
                         "record p 1 out.txt\n"
                         "record p 1 out.wav\n"
                         "run 9000\n",
                         c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> out = read_txt("out.txt");
    // The run length rounds up to whole vectors. With 64-sample vectors, 9000 becomes 141 * 64 =
    // 9024; with 100 it stays 9000; with 4096 it becomes 12288; with 1 it stays 9000.
    std::size_t expected =
        static_cast<std::size_t>((9000 + c.vector_size - 1) / c.vector_size * c.vector_size);
    ASSERT_EQ(out.size(), expected);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 2.0 * static_cast<double>(i % 5) + 1.0) << "sample " << i;
    WavContents w = read_wav("out.wav");
    ASSERT_TRUE(w.ok);
    // The WAV recording of the same outlet must hold the very same samples as the text one.
    EXPECT_EQ(w.samples, out);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, Chains,
    ::testing::Values(ChainCase{"bits64", "", 64}, ChainCase{"bits32", "--chain 32", 64},
                      ChainCase{"bits64_inplace", "--chain=64 --inplace", 64},
                      ChainCase{"bits32_inplace", "--chain 32 --inplace", 64},
                      ChainCase{"bits64_vector1", "--vectorsize 1", 1},
                      ChainCase{"bits32_vector1_inplace", "--chain 32 --vectorsize 1 --inplace", 1},
                      ChainCase{"bits64_vector4096_inplace", "--vectorsize=4096 --inplace", 4096},
                      ChainCase{"bits32_vector4096", "--chain 32 --vectorsize 4096", 4096},
                      ChainCase{"bits64_vector100", "--vectorsize 100", 100}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// "run" takes whole vectors: at 1000 Hz with 64-sample vectors.
TEST_F(MxhostTest, DurationsRoundUpToWholeVectors) {
    // Each case pairs a duration with samples recorded at 1000 Hz and 64-sample vectors. "1s" is
    // 1000 samples and so 16 vectors (1024). "500ms" is 500 samples, or 8 vectors. "0.5ms" is half
    // a sample, which still costs one whole vector. "0" records nothing.
    const std::pair<const char*, std::size_t> cases[] = {
        {"10v", 640}, {"100", 128},   {"64", 64},     {"0", 0},    {"1s", 1024},
        {"2s", 2048}, {"500ms", 512}, {"0.25s", 256}, {"1ms", 64}, {"0.5ms", 64}};
    for (const auto& [duration, samples] : cases) {
        MxhostResult r = run(std::string("new s sig~ 1\nrecord s 0 d.txt\nrun ") + duration + "\n",
                             "--samplerate 1000");
        ASSERT_EQ(r.status, 0) << duration << ": " << r.err;
        EXPECT_EQ(read_txt("d.txt").size(), samples) << duration;
    }
}

// Text recordings hold every digit: 0.1 as a double, or as the nearest float
// on the 32-bit chain.
TEST_F(MxhostTest, TextRecordingsAreExact) {
    for (const char* chain : {"64", "32"}) {
        MxhostResult r =
            run("new s sig~ 0.1\nrecord s 0 v.txt\nrun 1v\n", std::string("--chain ") + chain);
        ASSERT_EQ(r.status, 0) << r.err;
        std::ifstream in(file("v.txt"));
        std::string first;
        std::getline(in, first);
        // Each value is printed with 17 significant digits, so the 32-bit chain shows the float
        // nearest 0.1 widened to double.
        EXPECT_EQ(first,
                  chain == std::string("64") ? "0.10000000000000001" : "0.10000000149011612");
    }
}

TEST_F(MxhostTest, SineFollowsItsPhaseInDoublePrecision) {
    MxhostResult r = run("new a sine~ 1000\n"
                         "new b sine~ 1000 2 3\n"
                         "record a 0 a.txt\n"
                         "record b 0 b.txt\n"
                         "run 4000\n"
                         "send a 0 500\n"
                         "run 1v\n",
                         "--samplerate 8000");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> a = read_txt("a.txt"), b = read_txt("b.txt");
    // The first run covers 63 vectors (4032 samples), and "run 1v" adds 64 more.
    ASSERT_EQ(a.size(), 4096u); // 4000 samples take 63 vectors
    const double two_pi = 6.283185307179586;
    // At 8000 Hz a 1000 Hz sine cycles every 8 samples. The extra arguments of b act as amplitude
    // 2 and offset 3. Since 4032 = 504 * 8, the phase is whole at the frequency change.
    for (std::size_t i = 0; i < 4032; ++i) {
        double expected = std::sin(two_pi * static_cast<double>(i % 8) / 8.0);
        ASSERT_NEAR(a[i], expected, 1e-12) << i;
        ASSERT_NEAR(b[i], 3.0 + 2.0 * expected, 1e-12) << i;
    }
    // After 4032 samples the phase is back at 0; at 500 Hz a cycle is 16 samples.
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_NEAR(a[4032 + i], std::sin(two_pi * static_cast<double>(i % 16) / 16.0), 1e-12);
}

// The same seed gives the same noise whatever the chain and vector size; the
// 32-bit chain rounds each sample to a float.
TEST_F(MxhostTest, NoiseIsDeterministic) {
    // Each call reruns the runner and overwrites n.txt, so a recording is read before the next
    // call is made.
    auto noise = [&](const std::string& box, const std::string& args) {
        MxhostResult r = run("new n " + box + "\nrecord n 0 n.txt\nrun 4096\n", args);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_txt("n.txt");
    };
    std::vector<double> a = noise("noise~", "");
    ASSERT_EQ(a.size(), 4096u);
    EXPECT_EQ(noise("noise~ 1", "--vectorsize 1"), a);
    // Seed 0 must produce the same stream as seed 1 and as no seed at all.
    EXPECT_EQ(noise("noise~ 0", "--vectorsize 4096"), a); // 0 starts from 1 too
    std::vector<double> narrow = noise("noise~", "--chain 32");
    ASSERT_EQ(narrow.size(), a.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The 32-bit chain's sample must equal the 64-bit sample rounded to float, so both chains
        // draw the same underlying sequence.
        ASSERT_EQ(narrow[i], static_cast<double>(static_cast<float>(a[i])));
        ASSERT_GE(a[i], -1.0);
        ASSERT_LT(a[i], 1.0);
        sum += a[i];
    }
    // The mean of 4096 samples must stay within 0.05 of zero, a coarse check that the noise is
    // centred.
    EXPECT_LT(std::fabs(sum / 4096.0), 0.05);
    // xorshift32 from 1: 270369 / 2^31 first.
    EXPECT_EQ(a[0], 270369.0 / 2147483648.0);
    EXPECT_NE(noise("noise~ 2", ""), a);
    // The second argument scales the output. Multiplying by 0.5 is exact in binary floating point,
    // so equality is safe here.
    std::vector<double> half = noise("noise~ 1 0.5", "");
    ASSERT_EQ(half.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(half[i], a[i] * 0.5);
}

TEST_F(MxhostTest, WavFilesPlayBack) {
    // 1000 samples round up to 16 vectors, and the WAV file holds all 1024 of them.
    MxhostResult made = run("new s sine~ 440 0.5\nrecord s 0 tone.wav\nrun 1000\n");
    ASSERT_EQ(made.status, 0) << made.err;
    WavContents tone = read_wav("tone.wav");
    ASSERT_TRUE(tone.ok);
    ASSERT_EQ(tone.samples.size(), 1024u);

    MxhostResult played = run("new w wav~ tone.wav\n"
                              "record w 0 back.txt\n"
                              "run 2048\n"
                              "send w 0 bang\n"
                              "run 64\n");
    ASSERT_EQ(played.status, 0) << played.err;
    std::vector<double> back = read_txt("back.txt");
    // 2048 + 64 samples. The file plays once, then the outlet gives zeros until the bang.
    ASSERT_EQ(back.size(), 2112u);
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(back[i], tone.samples[i]) << i;
    for (std::size_t i = 1024; i < 2048; ++i)
        ASSERT_EQ(back[i], 0.0) << i;
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ(back[2048 + i], tone.samples[i]) << i; // "bang" starts it again
}

TEST_F(MxhostTest, MissingWavFileIsAnError) {
    MxhostResult r = run("new w wav~ nothing-here.wav\n");
    // A box that cannot be created makes the runner exit with 1. The object's own message goes to
    // stdout, and the failure goes to stderr tagged with the script name and line.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("console: wav~: cannot open nothing-here.wav"), std::string::npos)
        << r.out;
    // Using rfind with position 0 checks a prefix: it can only match at index 0.
    EXPECT_EQ(r.err.rfind("patch.mxs:1: ", 0), 0u) << r.err;
}

// A disabled object leaves its vector alone, so the outlet holds its last vector.
TEST_F(MxhostTest, DisableAndEnable) {
    // With 4-sample vectors, the disabled run repeats 1 even though 2 was sent; the new value
    // shows only after enable.
    for (const char* chain : {"--chain 32", "--chain 64"}) {
        MxhostResult r = run("new s sig~ 1\n"
                             "record s 0 s.txt\n"
                             "run 1v\n"
                             "disable s\n"
                             "send s 0 2\n"
                             "run 1v\n"
                             "enable s\n"
                             "run 1v\n",
                             std::string(chain) + " --vectorsize 4");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_txt("s.txt"), (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}))
            << chain;
    }
}

// A disabled object repeats its last vector, with --inplace too. Disabling
// the constant source changes nothing: the filter goes on with its last
// vector (in place the filter once read its own output instead).
TEST_F(MxhostTest, DisabledObjectsKeepTheirLastVectorInPlaceToo) {
    // duvane~ is an optional module, so the test fails outright if it was not built.
    ASSERT_TRUE(module_built("duvane~"));
    // Two vectors run before the disabling line and three after it, giving 5 * 4 = 20 samples.
    auto script = [](const std::string& disabling) {
        return "new s sig~ 0.25\n"
               "new f duvane~ 1000 0.5\n"
               "connect s 0 f 0\n"
               "record f 0 f.txt\n"
               "run 2v\n" +
               disabling + "run 3v\n";
    };
    MxhostResult r = run(script(""), "--vectorsize 4");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> undisturbed = read_txt("f.txt");
    ASSERT_EQ(undisturbed.size(), 20u);
    for (const char* options : {"--vectorsize 4", "--vectorsize 4 --inplace"}) {
        SCOPED_TRACE(options);
        r = run(script("disable s\n"), options);
        ASSERT_EQ(r.status, 0) << r.err;
        // Disabling s freezes its last vector, which is still 0.25, so the filter's input and
        // output are unchanged.
        EXPECT_EQ(read_txt("f.txt"), undisturbed);
        r = run(script("disable f\n"), options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<double> kept = read_txt("f.txt");
        ASSERT_EQ(kept.size(), 20u);
        for (std::size_t i = 0; i < 20; ++i)
            EXPECT_EQ(kept[i], undisturbed[i < 8 ? i : 4 + i % 4]) << i;
    }
}

TEST_F(MxhostTest, PrintsAndAssistTexts) {
    MxhostResult r = run("new a mxprobe~\n"
                         "new b mxprobe~\n"
                         "connect a 0 b 0\n"
                         "print a 0\n"
                         "print b 0\n"
                         "send a 0 gimme 1 -2.5 foo\n"
                         "send b 0 bang\n"
                         "assist a inlet 0\n"
                         "assist a outlet 0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Printing a's outlet also feeds b through the cord. b has no list method, so the error comes
    // before b's own bang output. Assist text is reported per inlet or outlet.
    EXPECT_EQ(r.out_lines(), (std::vector<std::string>{
                                 "console: mxprobe~ loaded",
                                 "a 0: 1 -2.5 foo",
                                 "console: error: mxprobe~: no method for \"list\"",
                                 "b 0: 1",
                                 "a inlet 0: probe in",
                                 "a outlet 0: (no assist text)",
                             }));
}

TEST_F(MxhostTest, RecordingsGoToTheOutputFolder) {
    // "-o renders" places every recording under renders and creates the sub folder. The uppercase
    // .TXT suffix is still written as text, and 3v gives 192 samples.
    MxhostResult r = run("new s sig~ 1\n"
                         "record s 0 sub/one.wav\n"
                         "record s 0 two.TXT\n"
                         "run 3v\n",
                         "-o renders");
    ASSERT_EQ(r.status, 0) << r.err;
    WavContents w = read_wav("renders/sub/one.wav");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.samples.size(), 192u);
    EXPECT_EQ(read_txt("renders/two.TXT").size(), 192u);
}

} // namespace
