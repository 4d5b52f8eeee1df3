// duvane~ kernel, driven directly on plain buffers.
#include "duvane_filter.h"
#include "duvane_worked_example.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

void setup(duvane_filter& st, double freq, double q, std::int32_t mode, double sr = 44100.0) {
    st.freq = freq;
    st.q = q;
    st.mode = mode;
    duvane_filter_set_rate(&st, sr);
    duvane_filter_reset(&st);
}

// Runs `in` through the filter in blocks of `block` samples. Parameter signals
// are used when given (and their connection flags set by the caller).
template <class S>
std::vector<S> run(duvane_filter& st, const std::vector<S>& in, std::int32_t block,
                   const std::vector<S>* freq_sig = nullptr,
                   const std::vector<S>* q_sig = nullptr) {
    std::vector<S> out(in.size(), S(-7));
    const std::vector<S> none(in.size(), S(0));
    const S* f = freq_sig ? freq_sig->data() : none.data();
    const S* q = q_sig ? q_sig->data() : none.data();
    for (std::size_t at = 0; at < in.size(); at += static_cast<std::size_t>(block)) {
        const std::size_t left = in.size() - at;
        const auto n =
            static_cast<std::int32_t>(left < std::size_t(block) ? left : std::size_t(block));
        duvane_filter_process(&st, in.data() + at, f + at, q + at, out.data() + at, n);
    }
    return out;
}

template <class S> std::vector<S> impulse(std::size_t n) {
    std::vector<S> v(n, S(0));
    v[0] = S(1);
    return v;
}

// ---- the worked example ----

TEST(DuvaneKernel, WorkedExampleCoefficients) {
    const duvane_coefs c = duvane_coefficients(1000.0, 0.5, 44100.0, 1.0 / 44100.0);
    EXPECT_EQ(c.d, 0.49);
    EXPECT_EQ(c.f, 0.07122286526672872);
    EXPECT_EQ(c.k, 0.46258503401360546);
}

TEST(DuvaneKernel, WorkedExample64BitIsExact) {
    for (const duvane_worked_row& row : duvane_worked_example) {
        duvane_filter st;
        setup(st, duvane_worked_cutoff, duvane_worked_q, row.mode);
        const auto out = run(st, impulse<double>(64), 64);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[std::size_t(i)], row.out[i]) << "mode " << row.mode << " sample " << i;
    }
}

TEST(DuvaneKernel, WorkedExample32BitIsThe64BitResultRounded) {
    for (const duvane_worked_row& row : duvane_worked_example) {
        duvane_filter st;
        setup(st, duvane_worked_cutoff, duvane_worked_q, row.mode);
        const auto out = run(st, impulse<float>(64), 64);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[std::size_t(i)], static_cast<float>(row.out[i]))
                << "mode " << row.mode << " sample " << i;
    }
}

// Beyond the four samples of the example: a long, varied stream with
// signal-rate parameters gives in 32 bits exactly the 64-bit result rounded.
TEST(DuvaneKernel, Width32MatchesWidth64OnALongStream) {
    const std::size_t n = 3000;
    std::vector<float> in32(n), f32(n), q32(n);
    for (std::size_t t = 0; t < n; ++t) {
        in32[t] = static_cast<float>(std::sin(0.05 * double(t)) + ((t % 97) == 0 ? 0.75 : 0.0));
        f32[t] = static_cast<float>(200.0 + double(t % 500) * 9.5);
        q32[t] = static_cast<float>(0.2 + double(t % 300) * 0.003);
    }
    const std::vector<double> in64(in32.begin(), in32.end()), f64(f32.begin(), f32.end()),
        q64(q32.begin(), q32.end());
    for (std::int32_t mode = 0; mode < 4; ++mode) {
        duvane_filter a, b;
        setup(a, 0.0, 0.0, mode, 48000.0);
        setup(b, 0.0, 0.0, mode, 48000.0);
        a.freq_is_signal = b.freq_is_signal = 1;
        a.q_is_signal = b.q_is_signal = 1;
        const auto out32 = run(a, in32, 50, &f32, &q32);
        const auto out64 = run(b, in64, 50, &f64, &q64);
        for (std::size_t t = 0; t < n; ++t)
            ASSERT_EQ(out32[t], static_cast<float>(out64[t])) << "mode " << mode << " at " << t;
    }
}

// ---- coefficient limits ----

struct CoefCase {
    const char* what;
    double fc, q;
    double f, d;
};

TEST(DuvaneKernel, CoefficientClamps) {
    const double half_rate_f = 1.4093053024183997;
    const CoefCase cases[] = {
        {"cutoff 0", 0.0, 0.5, 0.0, 0.49},
        {"negative cutoff", -300.0, 0.5, 0.0, 0.49},
        {"NaN cutoff", nan_value, 0.5, 0.0, 0.49},
        {"-inf cutoff", -inf_value, 0.5, 0.0, 0.49},
        {"cutoff at half rate", 22050.0, 0.5, half_rate_f, 0.49},
        {"cutoff above half rate", 30000.0, 0.5, half_rate_f, 0.49},
        {"infinite cutoff", inf_value, 0.5, half_rate_f, 0.49},
        {"q 0.29", 1000.0, 0.29, 0.07122286526672872, 0.7},
        {"q 0", 1000.0, 0.0, 0.07122286526672872, 0.7},
        {"q -5", 1000.0, -5.0, 0.07122286526672872, 0.7},
        {"q 0.99", 1000.0, 0.99, 0.07122286526672872, 0.0},
        {"q 1", 1000.0, 1.0, 0.07122286526672872, -0.01},
        {"q 40", 1000.0, 40.0, 0.07122286526672872, -0.01},
        {"NaN q", 1000.0, nan_value, 0.07122286526672872, -0.01},
    };
    for (const CoefCase& c : cases) {
        const duvane_coefs r = duvane_coefficients(c.fc, c.q, 44100.0, 1.0 / 44100.0);
        EXPECT_EQ(r.f, c.f) << c.what;
        EXPECT_EQ(r.d, c.d) << c.what;
    }
}

// K follows the damping; it reaches 1 at 28800 Hz with the largest damping and
// is held there below, where it would make the smoother ring (and diverge
// below 14400 Hz).
TEST(DuvaneKernel, SmootherCoefficient) {
    struct {
        double sr, q, k;
    } cases[] = {
        {44100.0, 1.0, 0.009070294784580499},
        {44100.0, 0.0, 0.653061224489796},
        {28800.0, 0.0, 1.0},
        {96000.0, 0.0, 0.3},
        {22050.0, 0.0, 1.0},
        {8000.0, 0.0, 1.0},
        {8000.0, 1.0, 0.05},
    };
    for (const auto& c : cases)
        EXPECT_EQ(duvane_coefficients(1000.0, c.q, c.sr, 1.0 / c.sr).k, c.k) << c.sr << " " << c.q;
}

TEST(DuvaneKernel, LowSampleRateStaysFiniteAndSettles) {
    duvane_filter st;
    setup(st, 1000.0, 0.0, DUVANE_LOWPASS, 8000.0);
    const auto out = run(st, std::vector<double>(8000, 1.0), 64);
    for (double y : out)
        ASSERT_TRUE(std::isfinite(y));
    EXPECT_NEAR(out.back(), 1.0, 1e-9);
}

// ---- cutoff 0: the integrators stand still, only the offsets move L ----

TEST(DuvaneKernel, StillFilterShowsTheOffsetCycleAndItsPerBlockClimb) {
    for (double fc : {0.0, -1000.0, nan_value}) {
        duvane_filter st;
        setup(st, fc, 0.5, DUVANE_LOWPASS);
        const auto out = run(st, std::vector<double>(128, 0.0), 64);
        const double first[] = {1e-10, 1e-10, 0.0, 1e-10, 1e-10, 0.0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[std::size_t(i)], first[i]) << fc << " " << i;
        EXPECT_EQ(out[63], 1e-10); // 64 = 21 cycles + 1: the block ends one offset up
        const double second[] = {2e-10, 2e-10, 1e-10, 2e-10};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[std::size_t(64 + i)], second[i]) << fc << " " << i;
        EXPECT_EQ(st.low, 2e-10);
        EXPECT_EQ(st.band, 0.0);
    }
}

// ---- resonance ----

TEST(DuvaneKernel, SelfOscillationIsHeldNear46) {
    duvane_filter st;
    setup(st, 1000.0, 1.0, DUVANE_BANDPASS);
    const auto out = run(st, impulse<double>(44100 * 3), 64);
    double peak_late = 0.0;
    for (std::size_t t = 44100 * 2; t < out.size(); ++t)
        peak_late = std::max(peak_late, std::fabs(out[t]));
    EXPECT_NEAR(peak_late, 4.6, 0.1);
    // Still ringing at the very end: no decay.
    double peak_last = 0.0;
    for (std::size_t t = out.size() - 441; t < out.size(); ++t)
        peak_last = std::max(peak_last, std::fabs(out[t]));
    EXPECT_NEAR(peak_last, peak_late, 0.05);
}

TEST(DuvaneKernel, ConstantInputSettles) {
    const double expected[] = {1.0, 0.0, 0.0, 1.0};
    for (std::int32_t mode = 0; mode < 4; ++mode) {
        duvane_filter st;
        setup(st, 1000.0, 0.5, mode);
        const auto out = run(st, std::vector<double>(44100, 1.0), 64);
        for (std::size_t t = out.size() - 64; t < out.size(); ++t)
            ASSERT_NEAR(out[t], expected[mode], 1e-9) << "mode " << mode << " at " << t;
    }
}

// ---- parameter signals: sampled every 16 samples of a block ----

// Parameter-signal samples are read only at the expected stream positions:
// replacing every other sample changes nothing, and changing one sampled
// value changes the output from exactly that sample on.
TEST(DuvaneKernel, ParameterSignalsAreSampledEvery16SamplesOfABlock) {
    struct Case {
        std::int32_t block;
        bool freq_signal, q_signal;
        std::vector<std::size_t> points; // sampling points within the first 80 samples
    };
    const Case cases[] = {
        {64, true, false, {0, 16, 32, 48, 64}},
        {8, true, false, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72}},
        {20, true, false, {0, 16, 20, 36, 40, 56, 60, 76}},
        {20, false, true, {0, 16, 20, 36, 40, 56, 60, 76}},
        {20, true, true, {0, 16, 20, 36, 40, 56, 60, 76}},
    };
    const std::size_t n = 80;
    std::vector<double> in(n);
    for (std::size_t t = 0; t < n; ++t)
        in[t] = std::cos(0.3 * double(t)) * 0.8;
    for (const Case& c : cases) {
        auto is_point = [&](std::size_t t) {
            for (std::size_t p : c.points)
                if (p == t) return true;
            return false;
        };
        std::vector<double> fa(n), qa(n), fb(n), qb(n);
        for (std::size_t t = 0; t < n; ++t) {
            fa[t] = 300.0 + 40.0 * double(t);
            qa[t] = 0.3 + 0.008 * double(t);
            fb[t] = is_point(t) ? fa[t] : 15000.0;
            qb[t] = is_point(t) ? qa[t] : 0.95;
        }
        auto go = [&](const std::vector<double>& f, const std::vector<double>& q) {
            duvane_filter st;
            setup(st, 700.0, 0.6, DUVANE_BANDPASS);
            st.freq_is_signal = c.freq_signal;
            st.q_is_signal = c.q_signal;
            return run(st, in, c.block, &f, &q);
        };
        const auto ref = go(fa, qa);
        EXPECT_EQ(go(fb, qb), ref) << "block " << c.block;
        for (std::size_t p : c.points) {
            auto fc = fa, qc = qa;
            if (c.freq_signal) fc[p] += 2000.0;
            if (c.q_signal) qc[p] -= 0.2;
            const auto out = go(fc, qc);
            for (std::size_t t = 0; t < p; ++t)
                ASSERT_EQ(out[t], ref[t]) << c.block << " " << p;
            EXPECT_NE(out[p], ref[p]) << "block " << c.block << " point " << p;
        }
    }
}

// With a signal at one parameter inlet, the other parameter's number is used
// at each sampling point, exactly as the all-number path would use it.
TEST(DuvaneKernel, NumberBesideASignalMatchesTheNumberPath) {
    const std::vector<double> in = impulse<double>(256);
    duvane_filter numbers, mixed;
    setup(numbers, 1000.0, 0.5, DUVANE_NOTCH);
    setup(mixed, 0.0, 0.5, DUVANE_NOTCH);
    mixed.freq_is_signal = 1;
    const std::vector<double> f(256, 1000.0);
    EXPECT_EQ(run(mixed, in, 64, &f), run(numbers, in, 64));
}

// ---- block edges ----

// A block of no samples writes nothing and changes nothing: the blocks after
// it give what they give without it, with numbers and with parameter signals.
TEST(DuvaneKernel, ZeroLengthBlockChangesNothing) {
    for (std::int32_t freq_is_signal : {0, 1}) {
        SCOPED_TRACE(freq_is_signal);
        duvane_filter st, twin;
        for (duvane_filter* x : {&st, &twin}) {
            setup(*x, 1000.0, 0.5, DUVANE_LOWPASS);
            x->freq_is_signal = freq_is_signal;
        }
        const std::vector<double> f(64, 1000.0);
        run(st, impulse<double>(10), 10, &f);
        run(twin, impulse<double>(10), 10, &f);
        const double b = st.band, l = st.low, s = st.smoothed;
        double out = -7.0;
        duvane_filter_process(&st, &out, &out, &out, &out, 0);
        EXPECT_EQ(out, -7.0);
        EXPECT_EQ(st.band, b);
        EXPECT_EQ(st.low, l);
        EXPECT_EQ(st.smoothed, s);
        const std::vector<double> in(64, 0.25);
        EXPECT_EQ(run(st, in, 64, &f), run(twin, in, 64, &f));
    }
}

TEST(DuvaneKernel, InPlaceBuffersGiveTheSameResult) {
    std::vector<double> in(200);
    for (std::size_t t = 0; t < in.size(); ++t)
        in[t] = std::sin(0.2 * double(t));
    duvane_filter a, b;
    setup(a, 2000.0, 0.8, DUVANE_HIGHPASS);
    setup(b, 2000.0, 0.8, DUVANE_HIGHPASS);
    const auto ref = run(a, in, 64);
    std::vector<double> buf = in;
    for (std::size_t at = 0; at < buf.size(); at += 64) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(64, buf.size() - at));
        duvane_filter_process(&b, buf.data() + at, buf.data() + at, buf.data() + at,
                              buf.data() + at, n);
    }
    EXPECT_EQ(buf, ref);
}

TEST(DuvaneKernel, SampleRateFallsBackTo44100) {
    for (double sr : {0.0, -48000.0, nan_value, inf_value}) {
        duvane_filter st;
        st.sr = 1.0;
        duvane_filter_set_rate(&st, sr);
        EXPECT_EQ(st.sr, 44100.0) << sr;
        EXPECT_EQ(st.sr_recip, 1.0 / 44100.0) << sr;
    }
    duvane_filter st;
    duvane_filter_set_rate(&st, 48000.0);
    EXPECT_EQ(st.sr, 48000.0);
    EXPECT_EQ(st.sr_recip, 1.0 / 48000.0);
}

// ---- decisions: unknown modes, non-finite state, clear hand-over ----

TEST(DuvaneKernel, UnknownModeWritesSilenceAndKeepsTheState) {
    for (std::int32_t mode : {4, -1, 99, std::numeric_limits<std::int32_t>::min()}) {
        duvane_filter st;
        setup(st, 1000.0, 0.5, DUVANE_LOWPASS);
        run(st, impulse<double>(30), 30);
        const double b = st.band, l = st.low, s = st.smoothed;
        st.mode = mode;
        const auto out = run(st, std::vector<double>(64, 0.5), 64); // run() prefills with -7
        for (double y : out)
            ASSERT_EQ(y, 0.0) << mode;
        EXPECT_EQ(st.band, b);
        EXPECT_EQ(st.low, l);
        EXPECT_EQ(st.smoothed, s);

        std::vector<float> in32(16, 0.5f), out32(16, -7.0f);
        duvane_filter_process(&st, in32.data(), in32.data(), in32.data(), out32.data(), 16);
        for (float y : out32)
            ASSERT_EQ(y, 0.0f) << mode;
    }
}

// A state that became NaN or infinite lasts only until the end of its block;
// the next block then runs exactly as from a cleared filter.
TEST(DuvaneKernel, NonFiniteStateIsResetAtTheEndOfItsBlock) {
    for (double bad : {nan_value, inf_value, 1e300}) {
        duvane_filter st, fresh;
        setup(st, 1000.0, 0.5, DUVANE_NOTCH);
        setup(fresh, 1000.0, 0.5, DUVANE_NOTCH);
        std::vector<double> first(64, 0.25);
        first[10] = bad;
        const auto out1 = run(st, first, 64);
        EXPECT_FALSE(std::isfinite(out1[63])) << bad;
        EXPECT_EQ(st.band, 0.0);
        EXPECT_EQ(st.low, 0.0);
        EXPECT_EQ(st.smoothed, 0.0);
        std::vector<double> next(64);
        for (std::size_t t = 0; t < next.size(); ++t)
            next[t] = std::sin(0.1 * double(t));
        EXPECT_EQ(run(st, next, 64), run(fresh, next, 64)) << bad;
    }
}

TEST(DuvaneKernel, ClearRequestIsHonouredByTheNextBlock) {
    duvane_filter st, fresh;
    setup(st, 1000.0, 0.5, DUVANE_BANDPASS);
    setup(fresh, 1000.0, 0.5, DUVANE_BANDPASS);
    run(st, std::vector<double>(100, 1.0), 64);
    const double band_before = st.band;
    ASSERT_NE(band_before, 0.0);
    duvane_filter_request_clear(&st);
    EXPECT_EQ(st.band, band_before); // the audio thread owns the state until its next block
    const auto in = impulse<double>(64);
    EXPECT_EQ(run(st, in, 64), run(fresh, in, 64));
    EXPECT_EQ(st.clear_pending.load(), 0);
}

TEST(DuvaneKernel, ClearRequestKeepsParameters) {
    duvane_filter st, fresh;
    setup(st, 1000.0, 0.5, 3);
    setup(fresh, 1000.0, 0.5, 3);
    run(st, impulse<double>(64), 64);
    duvane_filter_request_clear(&st);
    st.mode = 7; // a block that outputs silence still honours the request
    run(st, std::vector<double>(8, 0.0), 8);
    EXPECT_EQ(st.band, 0.0);
    EXPECT_EQ(st.low, 0.0);
    EXPECT_EQ(st.smoothed, 0.0);
    EXPECT_EQ(st.freq.load(), 1000.0);
    EXPECT_EQ(st.q.load(), 0.5);
    st.mode = 3; // from rest with the same parameters: a fresh filter's output
    const auto in = impulse<double>(64);
    EXPECT_EQ(run(st, in, 64), run(fresh, in, 64));
}

// ---- long random sessions: anything at the parameter inputs ----

struct StressSession {
    std::mt19937_64 rng;
    explicit StressSession(std::uint64_t seed) : rng(seed) {}

    double extreme() {
        static const double values[] = {0.0,        -0.0,      1.0,     -1.0,    0.5,
                                        1e-308,     5e-324,    1e308,   -1e308,  inf_value,
                                        -inf_value, nan_value, 9.3e18,  1000.0,  44100.0,
                                        0.99,       1.01,      28800.0, 22050.0, 1e9};
        return values[rng() % (sizeof values / sizeof values[0])];
    }
    double unit() { return (double(rng() % 256) - 127.5) / 127.5; }
    double loud() { return rng() % 2 ? extreme() : (double(rng() % 256) - 128.0) * 3.0; }
    double any() { return rng() % 2 ? unit() : loud(); }

    // One filter at a random rate of 28800 Hz or more, with random parameters,
    // parameter signals and block sizes; `loud_input` lets the audio input take
    // any value too. Calls check(state, output, input_was_unit) after each block.
    template <class Check> void run(bool loud_input, Check check) {
        static const double rates[] = {28800.0, 44100.0, 44100.5, 48000.0, 96000.0, 192000.0};
        static const std::int32_t blocks[] = {1, 2, 7, 8, 16, 17, 20, 64, 100, 256};
        duvane_filter st;
        setup(st, extreme(), extreme(), std::int32_t(rng() % 5), rates[rng() % 6]);
        st.freq_is_signal = int(rng() % 2);
        st.q_is_signal = int(rng() % 2);
        const std::int32_t n = blocks[rng() % 10];
        const auto size = static_cast<std::size_t>(n);
        std::vector<double> in(size), f(size), q(size), out(size);
        for (int b = 0; b < 64; ++b) {
            const bool unit_block = !loud_input || rng() % 2;
            for (std::size_t i = 0; i < in.size(); ++i) {
                in[i] = unit_block ? unit() : loud();
                f[i] = any();
                q[i] = any();
            }
            if (rng() % 8 == 0) st.mode = std::int32_t(rng() % 4);
            duvane_filter_process(&st, in.data(), f.data(), q.data(), out.data(), n);
            check(st, out, unit_block);
        }
    }
};

// With audio input within -1..1 the filter stays finite whatever the cutoff
// and resonance do (the clamps hold the loop and the limiter together).
TEST(DuvaneKernel, UnitInputStaysFiniteWithAnyParameters) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        StressSession s(seed);
        s.run(false, [&](const duvane_filter&, const std::vector<double>& out, bool) {
            for (double y : out)
                ASSERT_TRUE(std::isfinite(y)) << "seed " << seed;
        });
    }
}

// Any input at all: an overflowing block may output NaN, but the state it
// leaves behind is always finite.
TEST(DuvaneKernel, StateIsFiniteAfterEveryBlockWhateverTheInput) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        StressSession s(seed);
        s.run(true, [&](const duvane_filter& st, const std::vector<double>&, bool) {
            ASSERT_TRUE(std::isfinite(st.band) && std::isfinite(st.low) &&
                        std::isfinite(st.smoothed))
                << "seed " << seed;
        });
    }
}

} // namespace
