// Sample rate and playback rate to generator divisor, for every kind of input.
#include "tivok_divisor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Case {
    double sample_rate, playback_rate;
    std::uint16_t divisor;
};

TEST(TivokDivisor, Table) {
    const Case cases[] = {
        {44100, 1.0, 256},
        {44100, 1.5, 384},
        {44100, 2.0, 512},
        {44100, 0.5, 128},
        {44100, 0.0, 0},
        {44100, -1.0, 65280},
        {44100, 256.0, 0},
        {44100, 300.0, 11264},
        {44100, 255.0, 65280},
        {44100, 1.0 / 256, 1},
        {44100, 0.999, 255},
        {44100, -0.001, 0},
        {48000, 1.0, 256},
        {1, 1.0, 256},
        {16777215, 1.0, 256},
        {44100.5, 1.0, 255},
        {44100.5, 2.0, 510},
        {0.5, 1.0, 0},
        // Not a number, or beyond the signed 32-bit range: 0.
        {44100, nan, 0},
        {44100, inf, 0},
        {44100, -inf, 0},
        {44100, 1e10, 0},
        {44100, -1e10, 0},
        {44100, 8388608.0, 0},
        // Just inside the range: the low 16 bits of 2147483647 and -2147483648.
        {44100, 8388607.999, 65535},
        {44100, -8388608.0, 0},
        {44100, -8388607.5, 128},
        // Sample rates that are no number, infinite, 0 or past 32 bits.
        {nan, 1.0, 0},
        {inf, 1.0, 0},
        {0.0, 1.0, 0},
        {16777216, 1.0, 0},
        {4294967296.0 + 44100, 1.0, 0},
        {1e300, 1.0, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(tivok_divisor(k.sample_rate, k.playback_rate), k.divisor)
            << k.sample_rate << " Hz, rate " << k.playback_rate;
    }
}

TEST(TivokDivisor, WholeSampleRatesGiveBase256) {
    for (double sr = 1; sr < 16777216; sr = std::floor(sr * 1.37) + 1) {
        ASSERT_EQ(tivok_divisor(sr, 1.0), 256) << sr;
    }
}

// The two conversions inside the rule, each at the places where it decides.
TEST(TivokDivisor, DefinedConversions) {
    const Case cases[] = {
        // The sample rate's whole part: 44100.9 counts as 44100, so the base
        // is trunc(44100 * 256 / 44100.9) = 255.
        {44100.9, 1.0, 255},
        // A negative rate's whole part in two's complement, shifted within 32
        // bits: (2^32 - 44100) * 256 mod 2^32 = 2^32 - 11289600, divided by
        // -44100 is -97135.5, truncated -97135, whose low 16 bits are 33937.
        {-44100.0, 1.0, 33937},
        // 0xFFFFFF00 / -1.5 is below the signed 32-bit range: 0.
        {-1.5, 1.0, 0},
        {4294967296.0 * 3 + 7, 1.0, 0},
        {-inf, 1.0, 0},
        // The product at the edges of the signed 32-bit range (256 * rate):
        // 2147483647 is kept, -2147483649 is beyond it; -0.9 truncates to 0.
        {44100, 2147483647.0 / 256, 65535},
        {44100, -2147483649.0 / 256, 0},
        {44100, -0.9 / 256, 0},
        {44100, nan, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(tivok_divisor(k.sample_rate, k.playback_rate), k.divisor)
            << k.sample_rate << " Hz, rate " << k.playback_rate;
    }
}

TEST(TivokDivisor, HostSampleRateDefault) {
    EXPECT_EQ(tivok_sample_rate_or_default(48000.0), 48000.0);
    EXPECT_EQ(tivok_sample_rate_or_default(0.0), 44100.0);
    EXPECT_EQ(tivok_sample_rate_or_default(-1.0), 44100.0);
    EXPECT_EQ(tivok_sample_rate_or_default(nan), 44100.0);
    EXPECT_EQ(tivok_sample_rate_or_default(0.25), 0.25);
}

} // namespace
