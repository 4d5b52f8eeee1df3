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

TEST(TivokDivisor, DefinedConversions) {
    EXPECT_EQ(tivok_low32_of_whole(44100.9), 44100u);
    EXPECT_EQ(tivok_low32_of_whole(-1.5), 0xFFFFFFFFu);
    EXPECT_EQ(tivok_low32_of_whole(4294967296.0 * 3 + 7), 7u);
    EXPECT_EQ(tivok_low32_of_whole(1e30), 0u); // whole multiple of 2^32
    EXPECT_EQ(tivok_low32_of_whole(nan), 0u);
    EXPECT_EQ(tivok_low32_of_whole(-inf), 0u);
    EXPECT_EQ(tivok_int32_or_zero(2147483647.9), 2147483647);
    EXPECT_EQ(tivok_int32_or_zero(2147483648.0), 0);
    EXPECT_EQ(tivok_int32_or_zero(-2147483648.9), -2147483647 - 1);
    EXPECT_EQ(tivok_int32_or_zero(-2147483649.0), 0);
    EXPECT_EQ(tivok_int32_or_zero(-0.9), 0);
    EXPECT_EQ(tivok_int32_or_zero(nan), 0);
}

TEST(TivokDivisor, HostSampleRateDefault) {
    EXPECT_EQ(tivok_sample_rate_or_default(48000.0), 48000.0);
    EXPECT_EQ(tivok_sample_rate_or_default(0.0), 44100.0);
    EXPECT_EQ(tivok_sample_rate_or_default(-1.0), 44100.0);
    EXPECT_EQ(tivok_sample_rate_or_default(nan), 44100.0);
    EXPECT_EQ(tivok_sample_rate_or_default(0.25), 0.25);
}

} // namespace
