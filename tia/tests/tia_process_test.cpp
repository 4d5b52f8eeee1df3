// The jumping generator against the step-by-step reference, bit for bit:
// the same samples and the same state after every call.
#include "tia_reference.h"
#include "tia_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

const std::uint16_t listed_divisors[] = {0, 1, 128, 255, 256, 257, 384, 512, 65535};

struct Pair {
    Tia_sound_state ref, fast;
};

void write_both(Pair& p, std::uint16_t reg, std::uint8_t value) {
    Update_tia_sound(&p.ref, reg, value);
    Update_tia_sound(&p.fast, reg, value);
}

// Runs both for n samples; true when samples and states agree.
::testing::AssertionResult run_both(Pair& p, std::uint16_t n) {
    std::vector<double> a(n, -1.0), b(n, -2.0);
    Tia_process_by_step(&p.ref, a.data(), n);
    Tia_process(&p.fast, b.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) {
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << a[i] << " vs " << b[i];
        }
    }
    if (std::memcmp(&p.ref, &p.fast, sizeof p.ref) != 0) {
        return ::testing::AssertionFailure() << "states differ after " << n << " samples";
    }
    return ::testing::AssertionSuccess();
}

TEST(TiaProcess, EveryToneFrequencyAndListedDivisor) {
    std::srand(42);
    for (std::uint16_t divisor : listed_divisors) {
        for (int tone = 0; tone < 16; ++tone) {
            for (int freq : {0, 1, 2, 5, 12, 30, 31}) {
                Pair p;
                Tia_sound_reset(&p.ref, divisor);
                p.fast = p.ref;
                write_both(p, TIA_AUDV0, 13);
                write_both(p, TIA_AUDF0, static_cast<std::uint8_t>(freq));
                write_both(p, TIA_AUDC0, static_cast<std::uint8_t>(tone));
                // Channel 2 on a different tone so both paths are mixed.
                write_both(p, TIA_AUDC1, static_cast<std::uint8_t>((tone + 7) % 16));
                write_both(p, TIA_AUDF1, static_cast<std::uint8_t>(31 - freq));
                write_both(p, TIA_AUDV1, 6);
                const auto n = static_cast<std::uint16_t>(divisor > 4096 ? 300 : 1500);
                ASSERT_TRUE(run_both(p, n))
                    << "divisor " << divisor << " tone " << tone << " freq " << freq;
            }
        }
    }
}

TEST(TiaProcess, RandomRegisterAndDivisorSequences) {
    std::mt19937 rng(31337);
    for (int trial = 0; trial < 400; ++trial) {
        Pair p;
        std::srand(static_cast<unsigned>(trial));
        Tia_sound_reset(&p.ref, 256);
        p.fast = p.ref;
        for (int round = 0; round < 30; ++round) {
            for (int w = static_cast<int>(rng() % 4); w > 0; --w) {
                write_both(p, static_cast<std::uint16_t>(TIA_AUDC0 + rng() % 6),
                           static_cast<std::uint8_t>(rng()));
            }
            const std::uint16_t divisor =
                rng() % 2 ? listed_divisors[rng() % 9] : static_cast<std::uint16_t>(rng());
            p.ref.divisor = p.fast.divisor = divisor;
            const auto n = static_cast<std::uint16_t>(rng() % (divisor > 8192 ? 20 : 200));
            ASSERT_TRUE(run_both(p, n)) << "trial " << trial << " round " << round;
        }
    }
}

// Working states that writes and steps alone may not reach: counters at any
// value for any reload (even a running counter with reload 0), levels that
// are an older volume, positions anywhere in range, arbitrary tables.
TEST(TiaProcess, AnyWorkingState) {
    std::mt19937 rng(8);
    for (int trial = 0; trial < 3000; ++trial) {
        Pair p;
        Tia_sound_reset(&p.ref, listed_divisors[rng() % 9]);
        for (auto& b : p.ref.poly9_table)
            b = static_cast<std::uint8_t>(rng() % 2);
        for (int c = 0; c < 2; ++c) {
            p.ref.tone_ctl[c] = static_cast<std::uint8_t>(rng() % 16);
            p.ref.freq_ctl[c] = static_cast<std::uint8_t>(rng() % 32);
            p.ref.vol_ctl[c] = static_cast<std::uint8_t>(rng() % 16 * 8);
            p.ref.div_reload[c] = static_cast<std::uint8_t>(rng() % 97);
            p.ref.div_count[c] = static_cast<std::uint8_t>(rng() % 97);
            p.ref.out_level[c] = static_cast<std::uint8_t>(rng() % 16 * 8);
            p.ref.poly4_pos[c] = static_cast<std::uint8_t>(rng() % 15);
            p.ref.poly5_pos[c] = static_cast<std::uint8_t>(rng() % 31);
            p.ref.poly9_pos[c] = static_cast<std::uint16_t>(rng() % 511);
        }
        p.ref.sample_acc = static_cast<std::uint16_t>(rng());
        p.fast = p.ref;
        ASSERT_TRUE(run_both(p, static_cast<std::uint16_t>(1 + rng() % 64))) << trial;
    }
}

// The most steps one call can make: 65535 samples at the largest divisor.
TEST(TiaProcess, LongestCall) {
    const int tones[][2] = {{4, 8}, {2, 10}, {3, 14}, {9, 11}, {1, 15}, {8, 6}};
    for (const auto& t : tones) {
        Pair p;
        std::srand(9);
        Tia_sound_reset(&p.ref, 65535);
        p.fast = p.ref;
        write_both(p, TIA_AUDV0, 15);
        write_both(p, TIA_AUDF0, 30);
        write_both(p, TIA_AUDC0, static_cast<std::uint8_t>(t[0]));
        write_both(p, TIA_AUDV1, 7);
        write_both(p, TIA_AUDF1, 1);
        write_both(p, TIA_AUDC1, static_cast<std::uint8_t>(t[1]));
        ASSERT_TRUE(run_both(p, 65535)) << t[0] << " " << t[1];
        ASSERT_TRUE(run_both(p, 65535)) << t[0] << " " << t[1];
    }
}

// Tia_process counts samples in 16 bits: a vector of 65536 would write
// nothing and a longer one only its first count mod 65536. Tia_sound_process
// mends that: every length is written in full, as short vectors in a row
// would write it, and leaves the same state.
TEST(TiaProcess, FramesBeyondSixteenBitCount) {
    for (const long n : {65536L, 70000L, 65535L * 2 + 1000}) {
        SCOPED_TRACE(n);
        Pair p;
        std::srand(3);
        Tia_sound_reset(&p.ref, 300);
        p.fast = p.ref;
        write_both(p, TIA_AUDV0, 15);
        write_both(p, TIA_AUDF0, 9);
        write_both(p, TIA_AUDC0, 7);
        write_both(p, TIA_AUDC1, 8);
        write_both(p, TIA_AUDV1, 2);
        std::vector<double> got(static_cast<std::size_t>(n) + 1, -1.0), expect(got.size(), -1.0);
        Tia_sound_process(&p.fast, got.data(), static_cast<block_length>(n));
        for (long done = 0; done < n;) {
            const long chunk = std::min(n - done, 1000L);
            Tia_process_by_step(&p.ref, expect.data() + done, static_cast<std::uint16_t>(chunk));
            done += chunk;
        }
        EXPECT_EQ(got, expect); // the element past the end untouched in both
        EXPECT_EQ(std::count(got.begin(), got.end() - 1, -1.0), 0); // every sample written
        EXPECT_EQ(std::memcmp(&p.ref, &p.fast, sizeof p.ref), 0);
    }
    Pair p;
    Tia_sound_reset(&p.fast, 300);
    std::vector<double> untouched(4, -1.0);
    const Tia_sound_state before = p.fast;
    Tia_sound_process(&p.fast, untouched.data(), 0);
    Tia_sound_process(&p.fast, untouched.data(), -5);
    EXPECT_EQ(std::memcmp(&before, &p.fast, sizeof before), 0);
    EXPECT_EQ(untouched, std::vector<double>(4, -1.0));
}

} // namespace
