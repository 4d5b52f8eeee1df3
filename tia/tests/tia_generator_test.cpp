// The step-by-step generator: lead-in, resampling positions, and every tone
// control's gate and level source against a model built from the tone table.
#include "tia_reference.h"
#include "tia_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Resets a zeroed state with the given divisor; the default 256 gives one sample per emulated step
// once the first sample, after step 256, is written.
Tia_sound_state fresh(std::uint16_t divisor = 256) {
    Tia_sound_state st{};
    Tia_sound_reset(&st, divisor);
    return st;
}

using Generator = void (*)(Tia_sound_state*, double*, std::uint16_t);

// Every case runs on both generators: the step-by-step reference and the
// one that jumps from sample to sample.
class TiaGenerator : public ::testing::TestWithParam<Generator> {
  protected:
    // Prefills the output with -1.0, a value off the level grid, so any sample the generator fails
    // to write shows up as a mismatch.
    std::vector<double> run(Tia_sound_state& st, std::uint16_t n) {
        std::vector<double> out(n, -1.0);
        GetParam()(&st, out.data(), n);
        return out;
    }
    std::vector<long> sample_steps(std::uint16_t divisor, int samples);
};

// The sequences by position, as listed for the chip.
const int poly4_seq[15] = {0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1};
const int poly5_seq[31] = {1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1,
                           0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0};

// None appears only with reload multiple 0, whose channel never has an event, so the model never
// tests it.
enum class Gate { None, Every, Div31, Poly5Zero };
enum class Source { Volume, Poly4, Pure, Poly9, Poly5 };
// reload_mul times (frequency + 1) is the number of steps between divider events; gate says which
// events update the level, source says what the level becomes.
struct ToneRow {
    int reload_mul;
    Gate gate;
    Source source;
};
// The tone-control table: reload multiple, events that update, level source.
const ToneRow tone_table[16] = {
    {0, Gate::None, Source::Volume}, {1, Gate::Every, Source::Poly4},
    {1, Gate::Div31, Source::Poly4}, {1, Gate::Poly5Zero, Source::Poly4},
    {1, Gate::Every, Source::Pure},  {1, Gate::Every, Source::Pure},
    {1, Gate::Div31, Source::Pure},  {1, Gate::Poly5Zero, Source::Pure},
    {1, Gate::Every, Source::Poly9}, {1, Gate::Every, Source::Poly5},
    {1, Gate::Div31, Source::Poly5}, {1, Gate::Poly5Zero, Source::Poly5},
    {3, Gate::Every, Source::Pure},  {3, Gate::Every, Source::Pure},
    {3, Gate::Div31, Source::Pure},  {3, Gate::Poly5Zero, Source::Pure},
};

// Level of one channel after each of `steps` steps, from a reset state in
// which volume, then frequency, then tone control were written.
std::vector<int> model_levels(int tone, int freq, int vol, const std::uint8_t* poly9, int steps) {
    const ToneRow& row = tone_table[tone];
    // Steps between events; 0 for tone 0 means no events at all. Tone 12 at frequency 2 gives 3 *
    // 3 = 9.
    const int n = row.reload_mul * (freq + 1);
    // Levels are kept as volume times 8, the scale the output divides by 256; starting at the
    // volume fits a volume written before the tone control, as the function comment requires.
    int level = vol * 8, p4 = 0, p5 = 0, p9 = 0;
    std::vector<int> levels;
    for (int s = 1; s <= steps; ++s) {
        // The first event falls on step n and then every n steps, as a counter reloaded with n
        // would give.
        if (n != 0 && s % n == 0) {
            p5 = (p5 + 1) % 31;
            // Div31 opens only on positions 1 and 19, 18 and then 13 events apart, which the gate
            // test below checks on the output.
            bool open = row.gate == Gate::Every ||
                        (row.gate == Gate::Div31 && (p5 == 1 || p5 == 19)) ||
                        (row.gate == Gate::Poly5Zero && poly5_seq[p5] == 0);
            if (open) {
                switch (row.source) {
                case Source::Pure:
                    level = level ? 0 : vol * 8;
                    break;
                case Source::Poly4:
                    // Positions advance before they are read, so the first Poly4 event reads
                    // position 1, as the reference does.
                    p4 = (p4 + 1) % 15;
                    level = poly4_seq[p4] ? 0 : vol * 8;
                    break;
                case Source::Poly9:
                    p9 = (p9 + 1) % 511;
                    // Poly9 is the one source where a 1 gives the volume and a 0 silence; Poly4
                    // and Poly5 are the other way round.
                    level = poly9[p9] ? vol * 8 : 0;
                    break;
                case Source::Poly5:
                    level = poly5_seq[p5] ? 0 : vol * 8;
                    break;
                case Source::Volume:
                    break;
                }
            }
        }
        levels.push_back(level);
    }
    return levels;
}

// With divisor 256, sample i falls after step 256 + i, and at frequency 0 every step is an event,
// so the position is that step count mod 15 or 31; volume 1 gives 8/256.
TEST_P(TiaGenerator, SequenceMasksMatchListedSequences) {
    // Tone 1 at frequency 0 reads Poly4 at every step; tone 9 reads Poly5.
    for (int tone : {1, 9}) {
        Tia_sound_state st = fresh();
        Update_tia_sound(&st, TIA_AUDV0, 1);
        Update_tia_sound(&st, TIA_AUDC0, static_cast<std::uint8_t>(tone));
        std::vector<double> out = run(st, 62);
        const int len = tone == 1 ? 15 : 31;
        for (int i = 0; i < 62; ++i) {
            const int pos = (256 + i) % len; // position after step 256 + i
            const int bit = tone == 1 ? poly4_seq[pos] : poly5_seq[pos];
            ASSERT_EQ(out[static_cast<std::size_t>(i)], bit ? 0.0 : 8.0 / 256) << tone << " " << i;
        }
    }
}

TEST_P(TiaGenerator, EveryToneControlFollowsItsGateAndSource) {
    std::uint8_t table[TIA_POLY9_SIZE];
    for (int i = 0; i < TIA_POLY9_SIZE; ++i)
        table[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % 3 == 0);
    for (int ch = 0; ch < 2; ++ch) {
        for (int tone = 0; tone < 16; ++tone) {
            for (int freq : {0, 2, 31}) {
                Tia_sound_state st = fresh();
                std::memcpy(st.poly9_table, table, sizeof table);
                // Channel 1's registers sit one above channel 0's, so adding ch reaches either
                // channel.
                const auto base = static_cast<std::uint16_t>(ch);
                Update_tia_sound(&st, static_cast<std::uint16_t>(TIA_AUDV0 + base), 11);
                Update_tia_sound(&st, static_cast<std::uint16_t>(TIA_AUDF0 + base),
                                 static_cast<std::uint8_t>(freq));
                Update_tia_sound(&st, static_cast<std::uint16_t>(TIA_AUDC0 + base),
                                 static_cast<std::uint8_t>(tone));
                const int samples = 3000;
                std::vector<double> out = run(st, samples);
                // levels[k] is the level after step k + 1, so sample i, taken after step 256 + i,
                // reads index 255 + i.
                std::vector<int> levels = model_levels(tone, freq, 11, table, 255 + samples);
                for (int i = 0; i < samples; ++i) {
                    ASSERT_EQ(out[static_cast<std::size_t>(i)],
                              levels[static_cast<std::size_t>(255 + i)] / 256.0)
                        << "channel " << ch + 1 << " tone " << tone << " freq " << freq
                        << " sample " << i;
                }
            }
        }
    }
}

// Frequency 0 toggles every step: 256 toggles in the lead-in return to volume 15, 120/256 =
// 0.46875, and then the samples alternate.
TEST_P(TiaGenerator, PureToneAfterLeadIn) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDV0, 15);
    Update_tia_sound(&st, TIA_AUDC0, 4);
    std::vector<double> out = run(st, 64);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i % 2 ? 0.0 : 0.46875) << i;
}

// Tone 0 has no events and outputs the volume: 7 * 8 / 256 = 0.21875; channel 1, also at tone 0
// after reset, adds 15 * 8 / 256.
TEST_P(TiaGenerator, ToneZeroFollowsVolume) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDV0, 7);
    for (double v : run(st, 300))
        ASSERT_EQ(v, 0.21875);
    Update_tia_sound(&st, TIA_AUDV1, 15);
    for (double v : run(st, 10))
        ASSERT_EQ(v, 0.21875 + 0.46875);
}

// Tone 11 opens only on a Poly5 zero and then sets the level for a zero, the volume, so once open
// it never changes. At frequency 31 events come every 32 steps and the second lands on position 2,
// a zero, by step 64, well inside the lead-in.
TEST_P(TiaGenerator, ToneElevenIsConstantOnceOpen) {
    for (int freq : {0, 31}) {
        Tia_sound_state st = fresh();
        Update_tia_sound(&st, TIA_AUDF1, static_cast<std::uint8_t>(freq));
        Update_tia_sound(&st, TIA_AUDC1, 11); // level 0 until the first open event
        Update_tia_sound(&st, TIA_AUDV1, 15);
        for (double v : run(st, 2000))
            ASSERT_EQ(v, 0.46875);
    }
}

// With every Poly9 entry 1, each event sets the volume: 5 * 8 = 40 out of 256.
TEST_P(TiaGenerator, ToneEightWithAllOnesIsConstant) {
    Tia_sound_state st = fresh();
    std::memset(st.poly9_table, 1, sizeof st.poly9_table);
    Update_tia_sound(&st, TIA_AUDC0, 8);
    Update_tia_sound(&st, TIA_AUDV0, 5);
    for (double v : run(st, 1500))
        ASSERT_EQ(v, 40.0 / 256);
}

// At frequency 0 and divisor 256 each event is one sample, so toggles at positions 1 and 19 come
// 18 and then 13 samples apart, and any two neighbouring gaps sum to 31.
TEST_P(TiaGenerator, DivThirtyOneGateChanges13And18Apart) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDV0, 15);
    Update_tia_sound(&st, TIA_AUDC0, 6);
    std::vector<double> out = run(st, 400);
    std::vector<int> gaps;
    int last = -1;
    for (int i = 1; i < 400; ++i) {
        if (out[static_cast<std::size_t>(i)] != out[static_cast<std::size_t>(i - 1)]) {
            if (last >= 0) gaps.push_back(i - last);
            last = i;
        }
    }
    // 400 samples hold about 25 toggles; ten gaps make the alternation check meaningful.
    ASSERT_GE(gaps.size(), 10u);
    EXPECT_TRUE(gaps[0] == 13 || gaps[0] == 18);
    for (std::size_t k = 1; k < gaps.size(); ++k)
        EXPECT_EQ(gaps[k] + gaps[k - 1], 31) << k;
}

// Steps at which samples are written, counted with a tone-8 channel at
// frequency 0, whose 9-bit position advances once per step.
std::vector<long> TiaGenerator::sample_steps(std::uint16_t divisor, int samples) {
    Tia_sound_state st = fresh(divisor);
    Update_tia_sound(&st, TIA_AUDC0, 8);
    std::vector<long> steps;
    long total = 0;
    int pos = 0;
    for (int i = 0; i < samples; ++i) {
        double out;
        GetParam()(&st, &out, 1);
        // At tone 8 and frequency 0 the 9-bit position moves once per step, so its change mod 511
        // counts the steps since the last sample; gaps stay at most 256 steps.
        total += (st.poly9_pos[0] - pos + 511) % 511; // no gap reaches 511
        pos = st.poly9_pos[0];
        steps.push_back(total);
    }
    return steps;
}

TEST_P(TiaGenerator, SamplePositionsForDivisors) {
    // 384 averages 1.5 steps per sample. Below 256 the accumulator drops past zero after a sample
    // and wraps, so 128 gives pairs of samples 256 steps apart. Divisor 0 takes 256 steps per
    // sample, since 256 subtractions of 256 wrap the 16-bit accumulator exactly once.
    EXPECT_EQ(sample_steps(256, 4), (std::vector<long>{256, 257, 258, 259}));
    EXPECT_EQ(sample_steps(512, 4), (std::vector<long>{256, 258, 260, 262}));
    EXPECT_EQ(sample_steps(384, 5), (std::vector<long>{256, 257, 259, 260, 262}));
    EXPECT_EQ(sample_steps(128, 6), (std::vector<long>{256, 512, 513, 769, 770, 1026}));
    EXPECT_EQ(sample_steps(0, 3), (std::vector<long>{256, 512, 768}));

    // 255: 256 and 512, then each of the next 255 steps, then a gap of 256.
    std::vector<long> expect{256, 512};
    for (long s = 513; s <= 767; ++s)
        expect.push_back(s);
    expect.push_back(1023);
    for (long s = 1024; s <= 1278; ++s)
        expect.push_back(s);
    expect.push_back(1534);
    EXPECT_EQ(sample_steps(255, static_cast<int>(expect.size())), expect);
}

TEST_P(TiaGenerator, StepsBetweenSamplesAverageTheDivisor) {
    for (std::uint16_t divisor :
         {std::uint16_t{257}, std::uint16_t{300}, std::uint16_t{1000}, std::uint16_t{65535}}) {
        std::vector<long> s = sample_steps(divisor, 40);
        for (std::size_t i = 1; i < s.size(); ++i) {
            const long gap = s[i] - s[i - 1];
            // Each gap is floor(divisor / 256) or one more; for 65535 that is 255 or 256.
            EXPECT_TRUE(gap == divisor / 256 || gap == divisor / 256 + 1) << divisor << " " << i;
        }
        // Over n samples: floor of n * divisor / 256 steps, give or take one.
        const double expected = 39.0 * divisor / 256;
        EXPECT_LE(std::fabs(static_cast<double>(s.back() - s.front()) - expected), 1.0) << divisor;
    }
}

TEST_P(TiaGenerator, CountZeroChangesNothing) {
    Tia_sound_state st = fresh(300);
    Update_tia_sound(&st, TIA_AUDC0, 4);
    run(st, 7);
    const Tia_sound_state before = st;
    // Count 0 must neither write through the output pointer, here null, nor change any state.
    GetParam()(&st, nullptr, 0);
    EXPECT_EQ(std::memcmp(&st, &before, sizeof st), 0);
}

TEST_P(TiaGenerator, StateCarriesAcrossCalls) {
    std::mt19937 rng(7);
    for (std::uint16_t divisor :
         {std::uint16_t{128}, std::uint16_t{255}, std::uint16_t{384}, std::uint16_t{700}}) {
        Tia_sound_state a = fresh(divisor);
        Update_tia_sound(&a, TIA_AUDC0, 9);
        Update_tia_sound(&a, TIA_AUDV0, 9);
        Update_tia_sound(&a, TIA_AUDC1, 15);
        Update_tia_sound(&a, TIA_AUDF1, 3);
        Update_tia_sound(&a, TIA_AUDV1, 4);
        // b starts as a copy of a, so the single long call and the split calls can be compared
        // sample for sample and state for state.
        Tia_sound_state b = a;
        std::vector<double> whole = run(a, 2000);
        std::vector<double> pieces;
        while (pieces.size() < 2000) {
            // Chunks of 0 to 69 samples, empty calls included, trimmed so the total is exactly
            // 2000.
            const auto n =
                static_cast<std::uint16_t>(std::min<std::size_t>(rng() % 70, 2000 - pieces.size()));
            std::vector<double> part = run(b, n);
            pieces.insert(pieces.end(), part.begin(), part.end());
        }
        EXPECT_EQ(whole, pieces) << divisor;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << divisor;
    }
}

TEST_P(TiaGenerator, OutputStaysOnTheLevelGridWhateverIsWritten) {
    std::mt19937 rng(99);
    Tia_sound_state st = fresh();
    double out[256];
    for (int round = 0; round < 400; ++round) {
        for (int w = static_cast<int>(rng() % 4); w > 0; --w) {
            // Random values into the six register numbers from TIA_AUDC0 up.
            Update_tia_sound(&st, static_cast<std::uint16_t>(TIA_AUDC0 + rng() % 6),
                             static_cast<std::uint8_t>(rng()));
        }
        // A quarter of rounds use any 16-bit divisor, the rest 256 to 767.
        st.divisor = static_cast<std::uint16_t>(rng() % 4 == 0 ? rng() : 256 + rng() % 512);
        const auto n = static_cast<std::uint16_t>(1 + rng() % 256);
        GetParam()(&st, out, n);
        for (int i = 0; i < n; ++i) {
            // Each channel level is a multiple of 8/256, so the output times 32 is whole; two
            // channels at volume 15 reach at most 2 * 120 / 256 = 0.9375.
            const double v = out[i] * 32;
            ASSERT_GE(out[i], 0.0);
            ASSERT_LE(out[i], 0.9375);
            ASSERT_EQ(v, std::floor(v));
        }
    }
}

// Every TEST_P runs once per generator, named ByStep or Jumping.
INSTANTIATE_TEST_SUITE_P(Both, TiaGenerator, ::testing::Values(&Tia_process_by_step, &Tia_process),
                         [](const ::testing::TestParamInfo<Generator>& param_info) {
                             return std::string(param_info.param == &Tia_process ? "Jumping"
                                                                                 : "ByStep");
                         });

} // namespace
