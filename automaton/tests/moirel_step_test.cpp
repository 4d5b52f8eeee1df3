/*
 * Checks the moirel kernel in three parts. The harmonic search is tested against worked cases, a
 * brute-force walk and huge limits, and saturating truncation against each kind of double. A step
 * of the 25-cell grid is tested for its message order, its frequency and amplitude rules, and its
 * clamps. The MoirelStep fixture holds one default grid and a recorder, and step() clears the
 * recorder before each moirel_cells_process call, so the returned messages belong to that step
 * alone. The parameterised suites set cell 10 and its neighbours, step once, and check both the
 * stored value and the message sent for it. A fuzz loop drives the setters with extreme values and
 * requires each step to keep 51 messages within the clamps.
 */
#include "moirel_first_bang.h"
#include "moirel_step.h"
#include "moirel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// Extremes used as edge inputs; nan reaches the NaN paths of trunc_saturate and of the amplitude
// rule.
constexpr std::int64_t i64min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The search written as a plain walk over every k, with wrapping products and
// the wrapped difference taken as an unsigned magnitude.
std::int64_t walk_find_harmonic(std::int64_t base, std::int64_t target, std::int64_t limit) {
    // Equal values take the quotient branch, so k 1 yields base itself; base / k truncates toward
    // zero.
    auto cand = [&](std::int64_t k) { return base < target ? moirel_wrap_mul(base, k) : base / k; };
    std::int64_t best_k = 1;
    // Starting at 999999 means a candidate replaces k 1 only if it is strictly closer than 999999.
    // For base 1 and target 1000005 the nearest product, 6, is exactly 999999 away, so cand(1) = 1
    // is returned.
    std::uint64_t best = 999999;
    // k stops at limit - 1, so a limit of 1 or less skips the loop and returns cand(1).
    for (std::int64_t k = 1; k < limit; ++k) {
        const std::int64_t d = moirel_wrap_sub(cand(k), target);
        // Negating through uint64 gives the magnitude even for INT64_MIN, whose signed negation
        // would overflow.
        const std::uint64_t dist =
            d < 0 ? 0u - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
        // The strict comparison keeps the earliest k on a tie. For base 100 and target 250, the
        // candidates 200 (k 2) and 300 (k 3) are both 50 away, and 200 is kept.
        if (dist < best) {
            best = dist;
            best_k = k;
        }
    }
    return cand(best_k);
}

struct harmonic_case {
    std::int64_t base, target, limit, expected;
};

TEST(FindHarmonic, WorkedExamples) {
    // As an example, {700, 100, 4} tries the quotients 700, 350 and 233 for k 1 to 3, and 233 is
    // nearest at 133 away. {1250, 50, 7} ends at 1250 / 6 = 208, which is 158 away.
    const harmonic_case cases[] = {
        {100, 250, 7, 200},  // 200 and 300 tie: smaller k
        {600, 250, 7, 300},  // 300 (k 2) and 200 (k 3) tie
        {700, 100, 4, 233},  // k 3 is the last tried
        {100, 700, 7, 600},  // limit 7 stops at k 6
        {100, 700, 8, 700},  //
        {75, 75, 7, 75},     // equal values: subharmonic, k 1
        {1250, 50, 7, 208},  // cell 0 of a new object
        {50, 100, 7, 100},   //
        {100, 150, 7, 100},  // 100 and 200 tie
        {5, 2000000, 7, 5},  // nothing within 999999
        {150, 100, 7, 75},   //
        {300, 1000, 2, 300}, // limit 2: k 1 only
        {300, 1000, 1, 300},
        {300, 1000, 0, 300},
        {300, 1000, -9, 300},
        {300, 1000, i64min, 300},
        {1, 1000005, 7, 1},          // 999999 away is not near enough
        {1, 1000004, 7, 6},          // 999998 away is
        {i64max, i64min, 7, i64max}, // all quotients far away
    };
    for (const harmonic_case& h : cases)
        EXPECT_EQ(moirel_find_harmonic(h.base, h.target, h.limit), h.expected)
            << h.base << " " << h.target << " " << h.limit;
}

TEST(FindHarmonic, WrappingProductsCanBeNearest) {
    // -2^62 * 4 wraps to 0, 10 away from the target.
    EXPECT_EQ(moirel_find_harmonic(i64min / 2, 10, 5), 0);
    // With k only up to 3 the candidates are -2^62, INT64_MIN and the wrapped 2^62, all far beyond
    // 999999 from 10, so the answer falls back to k 1.
    EXPECT_EQ(moirel_find_harmonic(i64min / 2, 10, 4), i64min / 2);
}

TEST(FindHarmonic, MatchesThePlainWalk) {
    // Beyond a few thousand k the search uses closed forms; compare them, and
    // the shortened walk below, with the plain walk on limits it can afford.
    std::mt19937_64 rng(12345);
    // Limits cluster around 4096 and run into the millions, so the fast search and the linear
    // reference are compared on both small and large inputs.
    const std::int64_t limits[] = {3,    4,    7,     8,      100,     4096,   4097,
                                   4098, 5000, 20011, 100003, 2000000, 2500000};
    // Six shapes of value: small values near zero, values up to three million, any int64, any
    // magnitude via a random right shift, -3 to 3, and negated random magnitudes.
    auto pick_value = [&](int shape) -> std::int64_t {
        switch (shape) {
        case 0:
            return static_cast<std::int64_t>(rng() % 40000) - 100;
        case 1:
            return static_cast<std::int64_t>(rng() % 3000000);
        case 2:
            return static_cast<std::int64_t>(rng()); // any int64
        case 3:
            return static_cast<std::int64_t>(rng() >> (rng() % 64)); // any magnitude
        case 4:
            return static_cast<std::int64_t>(rng() % 7) - 3;
        default:
            return -static_cast<std::int64_t>(rng() >> (rng() % 64));
        }
    };
    int checked = 0;
    for (std::int64_t limit : limits) {
        // Fewer rounds for larger limits, since each reference walk costs limit - 1 iterations.
        const int rounds = limit > 1000000 ? 40 : limit > 50000 ? 150 : 600;
        for (int i = 0; i < rounds; ++i) {
            const std::int64_t base = pick_value(static_cast<int>(rng() % 6));
            std::int64_t target = pick_value(static_cast<int>(rng() % 6));
            // A quarter of the rounds aim the target within 1000 of base * k for some k below 2 *
            // limit, so near-ties and multiples just past the limit are exercised.
            if (rng() % 4 == 0) // a target near some multiple of base
                target = moirel_wrap_add(
                    moirel_wrap_mul(base, static_cast<std::int64_t>(
                                              rng() % static_cast<std::uint64_t>(2 * limit))),
                    static_cast<std::int64_t>(rng() % 2000) - 1000);
            ASSERT_EQ(moirel_find_harmonic(base, target, limit),
                      walk_find_harmonic(base, target, limit))
                << "base " << base << " target " << target << " limit " << limit;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(FindHarmonic, HugeLimitsAnswer) {
    // No walk over 2^63 values of k: these return at once.
    EXPECT_EQ(moirel_find_harmonic(1, 123456789, i64max), 123456789);
    EXPECT_EQ(moirel_find_harmonic(5, 2000000, i64max), 2000000);
    EXPECT_EQ(moirel_find_harmonic(3, 100, i64max), 99) << "no k up to 2^63 - 2 wraps onto 100";
    // 3 * 6148914691236518206 wraps to 3002, which no unwrapped multiple reaches.
    EXPECT_EQ(moirel_find_harmonic(3, 3002, i64max), 3002);
    // This limit equals the wrapping k, which is therefore excluded; among the unwrapped multiples
    // 3003 (k 1001) is 1 away and beats 3000.
    EXPECT_EQ(moirel_find_harmonic(3, 3002, 6148914691236518206), 3003);
    EXPECT_EQ(moirel_find_harmonic(i64max, 7, i64max), 7);
    // Base above target takes quotients: 1000 / k reaches 0 once k exceeds 1000, which is 5 from
    // -5, and no quotient of a positive base is negative.
    EXPECT_EQ(moirel_find_harmonic(1000, -5, i64max), 0);
    EXPECT_EQ(moirel_find_harmonic(-1000, -5, 1000000), -1000) << "no wrap: falls away from target";
    EXPECT_EQ(moirel_find_harmonic(-1000, -5, i64max), -8) << "-1000 * k wraps onto multiples of 8";
    // INT64_MIN times any even k wraps to 0 and times any odd k stays INT64_MIN, so 0 is nearest
    // to 3.
    EXPECT_EQ(moirel_find_harmonic(i64min, 3, i64max), 0);
    // Every product of base 0 is 0.
    EXPECT_EQ(moirel_find_harmonic(0, 3, i64max), 0);
    EXPECT_EQ(moirel_find_harmonic(2, 1000001, i64max), 1000000)
        << "even base: odd targets unreachable";
    // The largest base over target 0: the first quotient at or below 0 lies
    // past every k (found by fuzzing, where it once overflowed).
    EXPECT_EQ(moirel_find_harmonic(i64max, 0, i64max), 1);
    EXPECT_EQ(moirel_find_harmonic(i64max, 0, 7), i64max) << "no quotient within the cut-off";
}

// Truncation goes toward zero, and values at or beyond 2^63 in either direction clamp to the int64
// ends (2^63 itself already exceeds i64max). NaN returns the fallback passed in, here 42.
TEST(TruncSaturate, DefinedForEveryDouble) {
    struct trunc_case {
        double x;
        std::int64_t expected;
    };
    const trunc_case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {-0.0, 0},
        {inf, i64max},
        {-inf, i64min},
        {0x1p63, i64max},
        {-0x1p63, i64min},
        {1e300, i64max},
        {-1e300, i64min},
        {0x1p62, std::int64_t{1} << 62},
        {nan, 42},
    };
    for (const trunc_case& t : cases)
        EXPECT_EQ(moirel_trunc_saturate(t.x, 42), t.expected) << t.x;
}

// A grid at its defaults, and a step that records its output.
class MoirelStep : public ::testing::Test {
  protected:
    // The returned reference is rec.messages itself, so the next step() call overwrites it.
    const std::vector<step_message>& step() {
        rec.messages.clear();
        moirel_cells_process(&c, rec.output());
        return rec.messages;
    }
    // A value-initialised grid; FirstBangOfANewObject shows its starting frequencies of (i + 1) *
    // 50 and amplitudes of 100.
    moirel_cells c{};
    step_recorder rec;
};

TEST_F(MoirelStep, FirstBangOfANewObject) {
    std::vector<step_message> expected;
    for (int i = 0; i < 25; ++i) {
        // Each cell sends its frequency list (kind 1) and then its amplitude list (kind 2), with
        // row i / 5 and column i % 5; a single int 0 closes the step, 51 messages in all.
        expected.push_back({true, 1, i / 5, i % 5, moirel_first_bang_freq[i]});
        expected.push_back({true, 2, i / 5, i % 5, moirel_first_bang_amp});
    }
    expected.push_back({false, 0, 0, 0, 0});
    const auto& got = step();
    ASSERT_EQ(got.size(), 51u);
    for (std::size_t m = 0; m < got.size(); ++m)
        EXPECT_EQ(got[m], expected[m]) << "message " << m;
    for (int i = 0; i < 25; ++i) {
        // prev_freq and prev_amp hold the grid as it stood before this step, not the values just
        // sent.
        EXPECT_EQ(c.prev_freq[i], (i + 1) * 50) << "previous generation kept";
        EXPECT_EQ(c.prev_amp[i], 100);
    }
}

// One cell's frequency: cell 10 with its left neighbour cell 9.
struct freq_case {
    const char* name;
    std::int64_t left, own, limit, frate, expected;
};

class MoirelFrequency : public MoirelStep, public ::testing::WithParamInterface<freq_case> {};

TEST_P(MoirelFrequency, Cell) {
    const freq_case& p = GetParam();
    c.cell_freq[9] = p.left;
    c.cell_freq[10] = p.own;
    c.limit = p.limit;
    c.frate = p.frate;
    const auto& got = step();
    EXPECT_EQ(c.cell_freq[10], p.expected);
    // Cell 10 is row 2, column 0, and its frequency list is message 2 * 10.
    EXPECT_EQ(got[20], (step_message{true, 1, 2, 0, p.expected})) << "sent as stored";
}

// TruncationTowardZero: the harmonic of 150 nearest to 100 is 75, and the gap of -25 divided by
// frate 2 truncates to -12, giving 88. NegativeFrate moves the cell away from the harmonic, and
// the 10 to 20000 clamp applies after frate has held or moved the value.
INSTANTIATE_TEST_SUITE_P(
    Rules, MoirelFrequency,
    ::testing::Values(freq_case{"DistanceCutOff", 5, 2000000, 7, 1, 10},
                      freq_case{"TruncationTowardZero", 150, 100, 7, 2, 88},
                      freq_case{"NegativeFrate", 200, 100, 2, -1, 10},
                      freq_case{"NegativeFrateAwayUpward", 50, 100, 2, -1, 150},
                      freq_case{"ClampHigh", 25000, 300, 2, 1, 20000},
                      freq_case{"ClampSeven", 7, 300, 2, 1, 10},
                      freq_case{"ClampNegative", -3, 300, 2, 1, 10},
                      freq_case{"ElevenStays", 11, 300, 2, 1, 11},
                      freq_case{"TwentyThousandStays", 20000, 300, 2, 1, 20000},
                      freq_case{"FrateZeroHolds", 150, 100, 7, 0, 100},
                      freq_case{"FrateZeroHoldsThenClamps", 150, 30000, 7, 0, 20000},
                      freq_case{"FrateMinusOneAtIntMin", i64min, 0, 2, -1, 10},
                      freq_case{"FrateIntMin", 1000, 100, 2, i64min, 100},
                      freq_case{"DifferenceWraps", i64min, i64max, 2, 1, 10},
                      freq_case{"HugeLimit", 1, 12345, i64max, 1, 12345}),
    case_name{});

TEST_F(MoirelStep, SmallLimitRotatesFrequencies) {
    for (std::int64_t limit :
         {std::int64_t{2}, std::int64_t{1}, std::int64_t{0}, std::int64_t{-3}, i64min}) {
        c = moirel_cells{};
        c.limit = limit;
        step();
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(c.cell_freq[i], i == 0 ? 1250 : 50 * i) << "limit " << limit;
        step();
        EXPECT_EQ(c.cell_freq[0], 1200) << "limit " << limit;
        EXPECT_EQ(c.cell_freq[1], 1250) << "limit " << limit;
        EXPECT_EQ(c.cell_freq[2], 50) << "limit " << limit;
    }
}

TEST_F(MoirelStep, AmplitudeRelaxesTowardNeighbours) {
    for (auto& a : c.cell_amp)
        a = 0;
    c.cell_amp[5] = 90;
    c.cell_amp[12] = 40;
    step();
    for (int i = 0; i < 25; ++i) {
        // Cell 4 sees neighbours 0 and 90, a target of 45, and moves 15 toward it. Cell 5 drops
        // from 90 by a third to 60, and cell 12 drops from 40 by 40 / 3 truncated to 26.
        const std::int64_t expected = i == 4 || i == 6     ? 15
                                      : i == 5             ? 60
                                      : i == 11 || i == 13 ? 6
                                      : i == 12            ? 26
                                                           : 0;
        EXPECT_EQ(c.cell_amp[i], expected) << "cell " << i;
    }
}

TEST_F(MoirelStep, AmplitudeNeighboursWrapAroundTheRing) {
    for (auto& a : c.cell_amp)
        a = 0;
    c.cell_amp[0] = 60;
    step();
    // Cell 0's 60 gives cell 24 a target of 30 over neighbours 23 and 0, so it rises by 10.
    EXPECT_EQ(c.cell_amp[24], 10); // neighbours 23 and 0
    EXPECT_EQ(c.cell_amp[1], 10);
    EXPECT_EQ(c.cell_amp[0], 40);
    for (auto& a : c.cell_amp)
        a = 0;
    c.cell_amp[24] = 60;
    step();
    EXPECT_EQ(c.cell_amp[0], 10); // neighbours 24 and 1
}

// One cell's amplitude: cell 10 with neighbours 9 and 11.
struct amp_case {
    const char* name;
    std::int64_t left, own, right;
    double damp, diffuse;
    std::int64_t expected;
};

class MoirelAmplitude : public MoirelStep, public ::testing::WithParamInterface<amp_case> {};

TEST_P(MoirelAmplitude, Cell) {
    const amp_case& p = GetParam();
    c.cell_amp[9] = p.left;
    c.cell_amp[10] = p.own;
    c.cell_amp[11] = p.right;
    c.damp = p.damp;
    c.diffuse = p.diffuse;
    const auto& got = step();
    EXPECT_EQ(c.cell_amp[10], p.expected);
    EXPECT_EQ(got[21], (step_message{true, 2, 2, 0, p.expected})) << "sent as stored";
}

// Zero or NaN damp, and zero, NaN or infinite diffuse, leave the amplitude unchanged before the 0
// to 127 clamp. Infinite damp makes the target 0, and tiny divisors push the result past either
// end of the clamp.
INSTANTIATE_TEST_SUITE_P(
    Rules, MoirelAmplitude,
    ::testing::Values(
        amp_case{"ClampHigh", 140, 140, 140, 2.0, 3.0, 127},
        amp_case{"ClampLow", -5, -5, -5, 2.0, 3.0, 0},
        amp_case{"TruncatesTargetTowardZero", -3, 0, 0, 2.0, 1.0, 0}, // -1.5 -> -1 -> 0
        amp_case{"NegativeDamp", 50, 30, 50, -2.0, 1.0, 0},
        amp_case{"NegativeDiffuse", 100, 60, 100, 2.0, -4.0, 50}, // 60 - 40/4
        amp_case{"DampZeroHolds", 100, 60, 100, 0.0, 3.0, 60},
        amp_case{"NegativeZeroDampHolds", 100, 60, 100, -0.0, 3.0, 60},
        amp_case{"DampZeroHoldsThenClamps", 0, 300, 0, 0.0, 3.0, 127},
        amp_case{"DiffuseZeroHolds", 0, 60, 0, 2.0, 0.0, 60},
        amp_case{"DampNaNHolds", 100, 60, 100, nan, 3.0, 60},
        amp_case{"DiffuseNaNHolds", 0, 60, 0, 2.0, nan, 60},
        amp_case{"DiffuseInfiniteHolds", 0, 60, 0, 2.0, inf, 60},
        amp_case{"DampInfiniteTargetsZero", 100, 60, 100, inf, 1.0, 0},
        amp_case{"TinyDampSaturatesHigh", 100, 60, 100, 1e-300, 3.0, 127},
        amp_case{"TinyDiffuseSaturatesLow", 0, 60, 0, 2.0, 1e-300, 0},
        amp_case{"HugeNeighbours", i64max, 5, i64max, 2.0, 3.0, 3}, // the sum wraps to -2
        amp_case{"ExtremeOwn", 0, i64min, 0, 2.0, 3.0, 0}),
    case_name{});

TEST_F(MoirelStep, EveryStepEndsWithZero) {
    // With equal frequencies everywhere, each cell's nearest harmonic of its left neighbour is its
    // own value at k 1, so no frequency moves.
    for (int i = 0; i < 25; ++i) {
        c.cell_freq[i] = 1000;
        c.cell_amp[i] = 0;
    }
    const auto& got = step();
    ASSERT_EQ(got.size(), 51u);
    EXPECT_EQ(got.back(), (step_message{false, 0, 0, 0, 0}));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(c.cell_freq[i], 1000);
}

TEST_F(MoirelStep, CellsChangeTogether) {
    // Cell 1 follows cell 0's old frequency even though cell 0 changed first.
    c.limit = 2;
    c.cell_freq[0] = 300;
    c.cell_freq[24] = 900;
    step();
    // Limit 2 copies the left neighbour: cell 0 takes cell 24's 900, and cell 1 takes the 300 that
    // cell 0 held before the step.
    EXPECT_EQ(c.cell_freq[0], 900);
    EXPECT_EQ(c.cell_freq[1], 300);
}

// Random messages with extreme arguments, then a step: whatever they did, the
// step's output keeps its shape and its clamps.
TEST(MoirelFuzz, StepStaysWithinClampsForAnyArguments) {
    // One grid and one generator persist across all 3000 rounds, so settings and seeds accumulate;
    // every step must still send values equal to the stored cells and inside both clamps.
    moirel_random r;
    moirel_cells c{};
    std::mt19937_64 rng(2024);
    const std::int64_t ints[] = {i64min, i64min + 1, -1000000, -1,         0,     1,
                                 2,      3,          7,        24,         25,    100,
                                 128,    20000,      2000000,  i64max - 1, i64max};
    const double doubles[] = {nan,   -nan, inf, -inf, 0.0, -0.0, 1e-300, -1e-300,
                              1e300, -1.0, 0.5, 1.0,  2.0, 3.0,  1e18,   9.3e18};
    auto any_int = [&]() -> std::int64_t {
        // A third of the draws are arbitrary int64s, and the rest come from the edge table.
        return rng() % 3 == 0 ? static_cast<std::int64_t>(rng()) : ints[rng() % std::size(ints)];
    };
    auto any_double = [&]() { return doubles[rng() % std::size(doubles)]; };
    step_recorder rec;
    for (int round = 0; round < 3000; ++round) {
        switch (rng() % 10) {
        case 0:
            moirel_cells_int(&c, &r, any_int());
            break;
        case 1:
            // A remainder of a negative int64 is negative, so indices from -29 to 29 reach
            // moirel_cells_set, including out-of-range ones.
            moirel_cells_set(&c, any_int() % 30, any_int());
            break;
        case 2:
            moirel_cells_rand(&c, &r, any_int(), any_int());
            break;
        case 3:
            moirel_cells_nrand(&c, &r, any_int(), any_int(), any_int());
            break;
        case 4:
            moirel_cells_nnew(&c, &r, any_int(), any_int(), any_int());
            break;
        case 5:
            c.damp = any_double();
            break;
        case 6:
            c.diffuse = any_double();
            break;
        case 7:
            c.freq = any_int();
            break;
        case 8:
            c.frate = any_int();
            break;
        default:
            c.limit = any_int();
            break;
        }
        rec.messages.clear();
        moirel_cells_process(&c, rec.output());
        ASSERT_EQ(rec.messages.size(), 51u);
        for (int i = 0; i < 25; ++i) {
            // The frequency list of cell i is message 2i and its amplitude list is message 2i + 1.
            const step_message& f = rec.messages[2 * static_cast<std::size_t>(i)];
            const step_message& a = rec.messages[2 * static_cast<std::size_t>(i) + 1];
            ASSERT_EQ(f, (step_message{true, 1, i / 5, i % 5, c.cell_freq[i]}));
            ASSERT_EQ(a, (step_message{true, 2, i / 5, i % 5, c.cell_amp[i]}));
            ASSERT_GE(f.value, 10) << "round " << round;
            ASSERT_LE(f.value, 20000) << "round " << round;
            ASSERT_GE(a.value, 0) << "round " << round;
            ASSERT_LE(a.value, 127) << "round " << round;
        }
        ASSERT_EQ(rec.messages.back(), (step_message{false, 0, 0, 0, 0}));
    }
}

} // namespace
