/*
 * Checks the generator and every seeding operation from the state a module has when loaded. The
 * tests cover fixed first draws and cell values, agreement with a separate reference generator,
 * bound clamping, the number of draws each operation consumes, and untouched cells when an index,
 * count or gate is refused. The fixture gives each test a default record, a generator at state 1
 * and a reference at the same start. Expected values come from drawing on the reference in the
 * same order as the code under test.
 */
#include "moirel_cells.h"
#include "moirel_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t i64min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64max = std::numeric_limits<std::int64_t>::max();

// Every test starts from the generator as the module is loaded.
class MoirelCells : public ::testing::Test {
  protected:
    moirel_cells c{};
    moirel_random r; // as loaded
    reference_generator ref;
};

TEST_F(MoirelCells, FirstDrawsOfALoadedModule) {
    // The six draws that follow state 1; the first, 16838, is bits 16..30 of 1103527590.
    const std::int64_t expected[] = {16838, 5758, 10113, 17515, 31051, 5627};
    for (std::int64_t e : expected)
        EXPECT_EQ(moirel_random_draw(&r), e);
}

TEST_F(MoirelCells, GeneratorMatchesItsDefinitionOverALongRun) {
    // The full 64-bit state and a 32-bit model give the same draws.
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(moirel_random_draw(&r), ref.draw()) << "draw " << i;
}

TEST_F(MoirelCells, NewObjectDefaults) {
    EXPECT_EQ(c.damp, 2.0);
    EXPECT_EQ(c.diffuse, 3.0);
    EXPECT_EQ(c.freq, 50);
    EXPECT_EQ(c.frate, 1);
    EXPECT_EQ(c.limit, 7);
    for (int i = 0; i < moirel_cell_count; ++i) {
        EXPECT_EQ(c.cell_freq[i], (i + 1) * 50);
        EXPECT_EQ(c.cell_amp[i], 100);
    }
    EXPECT_EQ(r.next, 1u) << "making an object draws nothing";
}

// The first four draws are 16838, 5758, 10113 and 17515. Mod 100 they give amplitude 38, frequency
// 58 * 50 = 2900, amplitude 13 and frequency 15 * 50 = 750.
TEST_F(MoirelCells, IntOnFreshModule) {
    moirel_cells_int(&c, &r, 100);
    EXPECT_EQ(c.cell_amp[0], 38);
    EXPECT_EQ(c.cell_freq[0], 2900);
    EXPECT_EQ(c.cell_amp[1], 13);
    EXPECT_EQ(c.cell_freq[1], 750);
}

// "int" and "rand" against the generator model, with their bounds clamped.
struct seed_case {
    const char* name;
    bool is_rand;
    std::int64_t a, b;                  // int: n; rand: fmax, amax
    std::int64_t freq_bound, amp_bound; // the bounds after clamping
};

class MoirelSeedAll : public MoirelCells, public ::testing::WithParamInterface<seed_case> {};

TEST_P(MoirelSeedAll, DrawsAmplitudeThenFrequencyForEveryCell) {
    const seed_case& p = GetParam();
    if (p.is_rand)
        moirel_cells_rand(&c, &r, p.a, p.b);
    else
        moirel_cells_int(&c, &r, p.a);
    for (int i = 0; i < moirel_cell_count; ++i) {
        // The reference is drawn amplitude first, then frequency, and freq is at its default 50.
        EXPECT_EQ(c.cell_amp[i], ref.draw() % p.amp_bound) << "cell " << i;
        EXPECT_EQ(c.cell_freq[i], (ref.draw() % p.freq_bound) * 50) << "cell " << i;
    }
    // Had the code taken any number of draws other than 50, the two generators would disagree on
    // this draw.
    EXPECT_EQ(moirel_random_draw(&r), ref.draw()) << "exactly 50 draws consumed";
}

// n of 0, negative or INT64_MIN clamps to 1, and n above 100 clamps to 100. amax clamps at 128
// where fmax stops at 100, so rand3_200 expects 3 and 128.
INSTANTIATE_TEST_SUITE_P(Bounds, MoirelSeedAll,
                         ::testing::Values(seed_case{"int100", false, 100, 0, 100, 100},
                                           seed_case{"int37", false, 37, 0, 37, 37},
                                           seed_case{"int0", false, 0, 0, 1, 1},
                                           seed_case{"intMinus5", false, -5, 0, 1, 1},
                                           seed_case{"intMin", false, i64min, 0, 1, 1},
                                           seed_case{"int500", false, 500, 0, 100, 100},
                                           seed_case{"intMax", false, i64max, 0, 100, 100},
                                           seed_case{"rand3_200", true, 3, 200, 3, 128},
                                           seed_case{"rand100_128", true, 100, 128, 100, 128},
                                           seed_case{"rand0_0", true, 0, 0, 1, 1},
                                           seed_case{"randNeg", true, -7, i64min, 1, 1},
                                           seed_case{"randHuge", true, i64max, i64max, 100, 128}),
                         case_name{});

// With the bound clamped to 1, every draw % 1 is 0.
TEST_F(MoirelCells, IntWithZeroClearsEveryCell) {
    moirel_cells_int(&c, &r, 0);
    for (int i = 0; i < moirel_cell_count; ++i) {
        EXPECT_EQ(c.cell_amp[i], 0);
        EXPECT_EQ(c.cell_freq[i], 0);
    }
}

// freq is read only at seeding time: the first frequency draw 5758 % 100 is 58, times 100 gives
// 5800.
TEST_F(MoirelCells, FreqChangesOnlyLaterSeeding) {
    c.freq = 100;
    for (int i = 0; i < moirel_cell_count; ++i)
        EXPECT_EQ(c.cell_freq[i], (i + 1) * 50) << "no rescaling of existing cells";
    moirel_cells_int(&c, &r, 100);
    EXPECT_EQ(c.cell_freq[0], 5800); // 58 units of 100
}

// units * INT64_MAX overflows for units of 2 or more, so the expectation uses the same wrapping
// multiply. The first reference draw of each pair skips the amplitude.
TEST_F(MoirelCells, FrequencyProductWraps) {
    c.freq = i64max;
    moirel_cells_rand(&c, &r, 100, 128);
    for (int i = 0; i < moirel_cell_count; ++i) {
        ref.draw();
        const std::int64_t units = ref.draw() % 100;
        EXPECT_EQ(c.cell_freq[i], moirel_wrap_mul(units, i64max)) << "cell " << i;
    }
}

// Refused indices must leave the record unchanged and make no draw, since r.next stays 1.
TEST_F(MoirelCells, SetWritesFrequencyAndResetsAmplitude) {
    c.cell_amp[24] = 3;
    moirel_cells_set(&c, 24, 440);
    EXPECT_EQ(c.cell_freq[24], 440);
    EXPECT_EQ(c.cell_amp[24], 100);
    moirel_cells_set(&c, 0, i64min);
    EXPECT_EQ(c.cell_freq[0], i64min) << "stored unchanged";

    // A copy taken after the valid writes is the reference for the refused ones.
    const moirel_cells before = c;
    for (std::int64_t index : {std::int64_t{25}, std::int64_t{-1}, i64min, i64max}) {
        moirel_cells_set(&c, index, 440);
        for (int i = 0; i < moirel_cell_count; ++i) {
            EXPECT_EQ(c.cell_freq[i], before.cell_freq[i]) << "index " << index;
            EXPECT_EQ(c.cell_amp[i], before.cell_amp[i]) << "index " << index;
        }
    }
    EXPECT_EQ(r.next, 1u);
}

// With count 1 and bounds 10 and 20, 16838 % 10 = 8 gives frequency 400 and 5758 % 25 = 8 picks
// its cell. 10113 % 20 = 13 is the amplitude, and 17515 % 25 = 15 picks its cell.
TEST_F(MoirelCells, NrandOnFreshModule) {
    const moirel_cells before = c;
    moirel_cells_nrand(&c, &r, 1, 10, 20);
    for (int i = 0; i < moirel_cell_count; ++i) {
        EXPECT_EQ(c.cell_freq[i], i == 8 ? 400 : before.cell_freq[i]) << "cell " << i;
        EXPECT_EQ(c.cell_amp[i], i == 15 ? 13 : before.cell_amp[i]) << "cell " << i;
    }
}

// A count of 30 runs only 25 rounds. The expectation replays those 100 draws over a default
// record, with later writes overwriting earlier ones.
TEST_F(MoirelCells, NrandRepeatsAtMost25Times) {
    moirel_cells_nrand(&c, &r, 30, 5, 5);
    moirel_cells expected{};
    for (int t = 0; t < 25; ++t) {
        const std::int64_t f = (ref.draw() % 5) * 50;
        expected.cell_freq[ref.draw() % 25] = f;
        const std::int64_t a = ref.draw() % 5;
        expected.cell_amp[ref.draw() % 25] = a;
    }
    for (int i = 0; i < moirel_cell_count; ++i) {
        EXPECT_EQ(c.cell_freq[i], expected.cell_freq[i]) << "cell " << i;
        EXPECT_EQ(c.cell_amp[i], expected.cell_amp[i]) << "cell " << i;
    }
    EXPECT_EQ(moirel_random_draw(&r), ref.draw()) << "exactly 100 draws consumed";
}

// r.next staying 1 across all three calls shows none of them drew.
TEST_F(MoirelCells, NrandWithNoCountDoesNothing) {
    for (std::int64_t count : {std::int64_t{0}, std::int64_t{-3}, i64min}) {
        moirel_cells_nrand(&c, &r, count, 5, 5);
        EXPECT_EQ(r.next, 1u) << "count " << count;
    }
    for (int i = 0; i < moirel_cell_count; ++i) {
        EXPECT_EQ(c.cell_freq[i], (i + 1) * 50);
        EXPECT_EQ(c.cell_amp[i], 100);
    }
}

// The single draw 16838 picks cell 16838 % 25 = 13, which gets frequency 3 * 50 = 150 and
// amplitude 77.
TEST_F(MoirelCells, NnewOnFreshModule) {
    moirel_cells_nnew(&c, &r, 1, 3, 77);
    for (int i = 0; i < moirel_cell_count; ++i) {
        EXPECT_EQ(c.cell_freq[i], i == 13 ? 150 : (i + 1) * 50) << "cell " << i;
        EXPECT_EQ(c.cell_amp[i], i == 13 ? 77 : 100) << "cell " << i;
    }
}

TEST_F(MoirelCells, NnewGate) {
    // A refused "nnew" still makes its one draw; any positive gate acts as 1.
    struct gate_case {
        std::int64_t gate;
        bool changes;
    };
    for (const gate_case g : {gate_case{0, false}, gate_case{-4, false}, gate_case{i64min, false},
                              gate_case{1, true}, gate_case{9, true}, gate_case{i64max, true}}) {
        // Resetting both each round makes every gate see draw 16838 and therefore cell 13.
        r = {};
        c = moirel_cells{};
        moirel_cells_nnew(&c, &r, g.gate, 3, 77);
        EXPECT_EQ(r.next, 1103515245u + 12345u) << "gate " << g.gate;
        EXPECT_EQ(c.cell_amp[13], g.changes ? 77 : 100) << "gate " << g.gate;
        // A refused gate leaves cell 13 at its default frequency (13 + 1) * 50 = 700.
        EXPECT_EQ(c.cell_freq[13], g.changes ? 150 : 700) << "gate " << g.gate;
    }
}

// The amplitude is stored unclamped (-5, then 1000), and fmul * freq wraps. r is reset before the
// second call so it again picks cell 13.
TEST_F(MoirelCells, NnewStoresAmplitudeUnclampedAndWrapsFrequency) {
    moirel_cells_nnew(&c, &r, 1, i64max, -5);
    EXPECT_EQ(c.cell_amp[13], -5);
    EXPECT_EQ(c.cell_freq[13], moirel_wrap_mul(i64max, 50));
    r = {};
    moirel_cells_nnew(&c, &r, 1, 1, 1000);
    EXPECT_EQ(c.cell_amp[13], 1000);
}

} // namespace
