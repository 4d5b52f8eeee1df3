// The runner's own sine: exact where the sine is exact, within 2.3e-16 of the
// exact sine elsewhere (measured against a long double reference).
#include "builtins/cycle_sine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CycleSine, ExactAtQuarterCycles) {
    const struct {
        double cycles, value;
    } cases[] = {{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.0}, {0.75, -1.0}, {1.0, 0.0}, {-0.25, -1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(mxhost::cycle_sine(c.cycles), c.value) << c.cycles;
}

TEST(CycleSine, CloseToTheExactSineOverACycle) {
    // In long double, so that the reference's own rounding of 2 pi times
    // the phase stays below what is measured.
    const long double two_pi = 6.283185307179586476925286766559L;
    for (int i = 0; i < 100000; ++i) {
        const double cycles = i / 100000.0;
        const auto exact = static_cast<double>(std::sin(two_pi * cycles));
        ASSERT_NEAR(mxhost::cycle_sine(cycles), exact, 2.3e-16) << cycles;
    }
}

TEST(CycleSine, NotANumberForNoPhase) {
    EXPECT_TRUE(std::isnan(mxhost::cycle_sine(INFINITY)));
    EXPECT_TRUE(std::isnan(mxhost::cycle_sine(NAN)));
}

} // namespace
