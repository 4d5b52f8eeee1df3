// duvane~ kernel. Every operation is rounded to 64 bits on its own, in the
// grouping written here: the build forbids fused multiply-adds, and results
// are compared bit for bit in the tests.
#include "duvane_filter.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double duvane_pi = 3.141592653589793;
constexpr double duvane_series = 0.1666666666666; // sine series term, deliberately not 1/6
constexpr double duvane_half = 0.5;
constexpr double duvane_damping_base = 0.99;
constexpr double duvane_damping_floor = -0.01;
constexpr double duvane_damping_ceiling = 0.7;
constexpr double duvane_smoother_bias = 0.02;
constexpr double duvane_smoother_scale = 40000.0;
constexpr double duvane_saturation_scale = 4.0;
constexpr double duvane_fallback_rate = 44100.0;
constexpr double duvane_limit_floor_rate = 2000.0;
constexpr std::int32_t duvane_param_period = 16; // parameter signals are sampled this often

// The tiny offset cycle added to the low-pass state; it restarts every block.
constexpr double duvane_offsets[3] = {1e-10, 0.0, -1e-10};

// Round-to-nearest into a 32-bit sample, defined for every double: beyond
// FLT_MAX plus half an ulp it is infinity, below that FLT_MAX.
inline float duvane_round32(double y) {
    constexpr double top = static_cast<double>(FLT_MAX);
    constexpr double rounds_to_top = top + 0x1p103;
    const double mag = std::fabs(y);
    if (mag <= top) return static_cast<float>(y);
    if (std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    const float edge = mag < rounds_to_top ? FLT_MAX : std::numeric_limits<float>::infinity();
    return y < 0.0 ? -edge : edge;
}

inline double duvane_widen(float s) {
    return static_cast<double>(s);
}
inline double duvane_widen(double s) {
    return s;
}
inline float duvane_narrow(double y, float*) {
    return duvane_round32(y);
}
inline double duvane_narrow(double y, double*) {
    return y;
}

// The running values of one block.
struct duvane_regs {
    double b, l, s;
    duvane_coefs c;
    double g;
};

template <class Sample> struct duvane_io {
    const Sample* in;
    const Sample* freq_sig;
    const Sample* q_sig;
    Sample* out;
    std::int32_t n;
};

// Coefficients at sample i of a block whose parameters are (partly) signals.
// The other parameter's number is re-read here, so a message that arrives
// during a block takes effect at the next 16-sample point.
template <class Sample>
duvane_coefs duvane_sample_params(const duvane_filter* x, const duvane_io<Sample>& io,
                                  std::int32_t i) {
    const double fc =
        x->freq_is_signal ? duvane_widen(io.freq_sig[i]) : x->freq.load(std::memory_order_relaxed);
    const double q =
        x->q_is_signal ? duvane_widen(io.q_sig[i]) : x->q.load(std::memory_order_relaxed);
    return duvane_coefficients(fc, q, x->sr, x->sr_recip);
}

// One sample loop per response; Mode only picks the output tap.
template <std::int32_t Mode, class Sample>
void duvane_loop(duvane_filter* x, duvane_regs& r, const duvane_io<Sample>& io) {
    const bool sampled = x->freq_is_signal || x->q_is_signal;
    double B = r.b, L = r.l, S = r.s;
    double F = r.c.f, D = r.c.d, K = r.c.k;
    const double G = r.g;
    int k = 0;
    std::int32_t i = 0;
    while (i < io.n) {
        if (sampled) {
            const duvane_coefs c = duvane_sample_params(x, io, i);
            F = c.f;
            D = c.d;
            K = c.k;
        }
        const std::int32_t left = io.n - i;
        const std::int32_t end = i + (left < duvane_param_period ? left : duvane_param_period);
        for (; i < end; ++i) {
            const double in = duvane_widen(io.in[i]);
            S = S * (1.0 - K) + in * K;
            // Two filter updates per sample with the same smoothed input.
            const double L1 = L + B * F;
            const double H1 = (S - L1) - B * D;
            const double B1 = B + H1 * F;
            const double L2 = L1 + B1 * F;
            const double H2 = (S - L2) - B1 * D;
            L = L2 + duvane_offsets[k];
            k = k + 1 == 3 ? 0 : k + 1;
            const double B2 = B1 + H2 * F;
            B = B2 - ((B2 * B2) * B2) * G;
            double y;
            if constexpr (Mode == DUVANE_LOWPASS)
                y = L;
            else if constexpr (Mode == DUVANE_HIGHPASS)
                y = H2;
            else if constexpr (Mode == DUVANE_BANDPASS)
                y = B;
            else
                y = H2 + L;
            io.out[i] = duvane_narrow(y, io.out);
        }
    }
    r.b = B;
    r.l = L;
    r.s = S;
}

template <class Sample> void duvane_run(duvane_filter* x, const duvane_io<Sample>& io) {
    duvane_regs r{};
    if (!x->freq_is_signal && !x->q_is_signal) {
        r.c = duvane_coefficients(x->freq.load(std::memory_order_relaxed),
                                  x->q.load(std::memory_order_relaxed), x->sr, x->sr_recip);
    }
    // The soft limit's strength follows the rate, but below 2000 Hz it is held
    // there: stronger, it overshoots and diverges (at 100 Hz within a block).
    // Every rate from 2000 Hz up keeps its own strength.
    r.g = (x->sr < duvane_limit_floor_rate ? 1.0 / duvane_limit_floor_rate : x->sr_recip) *
          duvane_saturation_scale;
    const std::int32_t mode = x->mode.load(std::memory_order_relaxed);

    if (x->clear_pending.exchange(0, std::memory_order_relaxed) != 0) {
        r.b = r.l = r.s = 0.0;
    } else {
        r.b = x->band;
        r.l = x->low;
        r.s = x->smoothed;
    }

    switch (mode) {
    case DUVANE_LOWPASS:
        duvane_loop<DUVANE_LOWPASS>(x, r, io);
        break;
    case DUVANE_HIGHPASS:
        duvane_loop<DUVANE_HIGHPASS>(x, r, io);
        break;
    case DUVANE_BANDPASS:
        duvane_loop<DUVANE_BANDPASS>(x, r, io);
        break;
    case DUVANE_NOTCH:
        duvane_loop<DUVANE_NOTCH>(x, r, io);
        break;
    default:
        // No such response: silence rather than whatever the buffer held.
        for (std::int32_t i = 0; i < io.n; ++i)
            io.out[i] = Sample(0);
        break;
    }

    // A state that overflowed (huge input, a diverging smoother at a very low
    // rate) would otherwise stay NaN for ever: start again from rest.
    if (!std::isfinite(r.b) || !std::isfinite(r.l) || !std::isfinite(r.s)) r.b = r.l = r.s = 0.0;
    x->band = r.b;
    x->low = r.l;
    x->smoothed = r.s;
}

} // namespace

duvane_coefs duvane_coefficients(double fc, double q, double sr, double sr_recip) {
    // Cutoff held to 0 .. sr/2; not-a-number falls to 0.
    double fcc = 0.0;
    if (fc > 0.0) fcc = fc < sr * duvane_half ? fc : sr * duvane_half;

    double d = duvane_damping_base - q;
    if (d > duvane_damping_floor) {
        if (!(d < duvane_damping_ceiling)) d = duvane_damping_ceiling;
    } else {
        d = duvane_damping_floor; // also for not-a-number
    }

    // The filter runs at twice the sample rate: half the usual angle.
    const double c = ((fcc * duvane_pi) * sr_recip) * duvane_half;
    const double f = 2.0 * (c - ((c * c) * c) * duvane_series);

    // Below 28800 Hz the largest damping would push K past 1 (and past 2, where
    // the smoother diverges, below 14400 Hz); at 1 the smoother passes the
    // input straight through. At 28800 Hz and above K never exceeds 1.
    double k = ((d + duvane_smoother_bias) * duvane_smoother_scale) * sr_recip;
    if (k > 1.0) k = 1.0;
    return {f, d, k};
}

void duvane_filter_init(duvane_filter* x, double freq, double q) {
    x->freq.store(freq, std::memory_order_relaxed);
    x->q.store(q, std::memory_order_relaxed);
}

void duvane_filter_set_rate(duvane_filter* x, double sr) {
    if (!(sr > 0.0) || !std::isfinite(sr)) sr = duvane_fallback_rate;
    x->sr = sr;
    x->sr_recip = 1.0 / sr;
}

void duvane_filter_reset(duvane_filter* x) {
    x->band = 0.0;
    x->low = 0.0;
    x->smoothed = 0.0;
}

void duvane_filter_request_clear(duvane_filter* x) {
    x->clear_pending.store(1, std::memory_order_relaxed);
}

void duvane_filter_process(duvane_filter* x, const float* in, const float* freq_sig,
                           const float* q_sig, float* out, block_length n) {
    duvane_run(x, duvane_io<float>{in, freq_sig, q_sig, out, n < 0 ? 0 : n});
}

void duvane_filter_process(duvane_filter* x, const double* in, const double* freq_sig,
                           const double* q_sig, double* out, block_length n) {
    duvane_run(x, duvane_io<double>{in, freq_sig, q_sig, out, n < 0 ? 0 : n});
}
