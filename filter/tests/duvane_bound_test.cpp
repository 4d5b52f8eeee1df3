// How loud duvane~ can get with input within -1..1. At the largest resonance
// the band-pass state self-oscillates until its cubic limit holds it; where
// depends on the cutoff and grows with the square root of the sample rate.
// The loudest case is a step into the low-pass at a cutoff of half the rate:
// about 0.0999 sqrt(sr) at 28800 Hz, a little less above (20.7 at 44100 Hz,
// 42.2 at 192000 Hz). Below 2000 Hz the limit is held as at 2000 Hz, so the
// output stays within 125 (119 at most, measured) down to 1 Hz.
#include "duvane_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Inputs within -1..1 that drive the filter hardest: a click, a step, random
// full-scale signs, and a square wave at the cutoff.
std::vector<double> drive(int kind, std::size_t n, double cutoff, double sr) {
    std::vector<double> in(n, 0.0);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < n; ++i) {
        if (kind == 0)
            in[i] = i == 0 ? 1.0 : 0.0;
        else if (kind == 1)
            in[i] = 1.0;
        else if (kind == 2)
            in[i] = (rng() & 1u) ? 1.0 : -1.0;
        else
            in[i] = std::fmod(static_cast<double>(i) * cutoff / sr, 1.0) < 0.5 ? 1.0 : -1.0;
    }
    return in;
}

// The largest |output| over every response and drive; NaN when any sample
// is not finite.
double loudest(double cutoff, double sr, std::size_t n) {
    double peak = 0.0;
    for (int kind = 0; kind < 4; ++kind) {
        const std::vector<double> in = drive(kind, n, cutoff, sr);
        std::vector<double> out(n);
        for (std::int32_t mode = 0; mode < 4; ++mode) {
            duvane_filter st;
            st.freq = cutoff;
            st.q = 1.0; // the largest resonance: damping at its floor
            st.mode = mode;
            duvane_filter_set_rate(&st, sr);
            duvane_filter_reset(&st);
            for (std::size_t at = 0; at < n; at += 64) {
                const auto len = static_cast<std::int32_t>(std::min<std::size_t>(64, n - at));
                duvane_filter_process(&st, in.data() + at, nullptr, nullptr, out.data() + at, len);
            }
            for (double y : out) {
                if (!std::isfinite(y)) return std::nan("");
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return peak;
}

TEST(DuvaneBound, UnitInputStaysBelowATenthOfTheRootOfTheRate) {
    for (double sr : {28800.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        const double bound = 0.1 * std::sqrt(sr);
        double worst = 0.0;
        for (double cutoff : {100.0, 1000.0, 10000.0, sr / 4, sr / 2, sr}) {
            SCOPED_TRACE(std::to_string(sr) + " Hz, cutoff " + std::to_string(cutoff));
            const double peak = loudest(cutoff, sr, static_cast<std::size_t>(sr / 2));
            ASSERT_LT(peak, bound); // also false for NaN
            worst = std::max(worst, peak);
        }
        // The bound is close: the loudest case comes within 5 % of it.
        EXPECT_GT(worst, 0.95 * bound) << sr;
    }
}

// At the lowest rates the cubic limit is held as at 2000 Hz; without that it
// overshoots, and the output goes non-finite within a block at 100 Hz.
TEST(DuvaneBound, EveryRateFromOneHertzStaysBounded) {
    for (double sr : {1.0, 10.0, 100.0, 300.0, 500.0, 1000.0, 4000.0, 14400.0, 28799.0}) {
        for (double cutoff : {sr / 10, sr / 4, sr / 2}) {
            SCOPED_TRACE(std::to_string(sr) + " Hz, cutoff " + std::to_string(cutoff));
            const double peak = loudest(cutoff, sr, std::max<std::size_t>(20000, std::size_t(sr)));
            EXPECT_LT(peak, 125.0); // also false for NaN
        }
    }
}

} // namespace
