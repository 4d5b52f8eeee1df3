// duvane~ kernel: a resonant Chamberlin state-variable filter, oversampled
// twice, behind a one-pole input smoother whose coefficient follows the
// damping, with a cubic soft limit on the band-pass state.
//
// No host header here: the binding embeds duvane_filter right after its
// signal-object header and calls duvane_filter_process from both perform routines.
//
// Ranges:
//   freq   Hz, used as 0 .. sr/2 (negative or NaN gives 0)
//   q      plain number, effective 0.29 (damping 0.7) .. 1 (damping -0.01)
//   mode   0 low-pass, 1 high-pass, 2 band-pass, 3 notch; anything else
//          outputs silence and leaves the filter state as it was
//   sr     Hz, finite and above 0 (duvane_filter_set_rate falls back to 44100)
//   block  0 .. INT32_MAX samples
#pragma once

#include "block_length.h"

#include <atomic>
#include <cstdint>

enum : std::int32_t {
    DUVANE_LOWPASS = 0,
    DUVANE_HIGHPASS = 1,
    DUVANE_BANDPASS = 2,
    DUVANE_NOTCH = 3,
};

// Parameters are written by the message thread and read by the audio thread
// at block (or 16-sample) boundaries: relaxed atomics are enough, nothing else
// is published with them. The connection flags and the sample rate are only
// written while the chain is being built, when no block runs.
struct duvane_filter {
    std::atomic<double> freq{0.0};
    std::atomic<double> q{0.0};
    std::atomic<std::int32_t> mode{DUVANE_LOWPASS};
    std::int32_t freq_is_signal = 0;
    std::int32_t q_is_signal = 0;
    // Filter state: only the running block touches these (and the chain
    // build, while no block runs).
    double band = 0.0;     // B
    double low = 0.0;      // L
    double smoothed = 0.0; // S, the input smoother
    double sr = 44100.0;
    double sr_recip = 1.0 / 44100.0;
    // "clear" from the message thread: the next block starts from rest (1:
    // pending). An integer, not a bool: a one-byte atomic is not lock-free on
    // every processor (RISC-V's GCC builds it from word operations).
    std::atomic<std::int32_t> clear_pending{0};
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

// Coefficients of one parameter sampling point.
struct duvane_coefs {
    double f; // frequency coefficient F, about 2 sin(pi fc / (2 sr))
    double d; // damping D, -0.01 .. 0.7
    double k; // input smoother coefficient K, at most 1
};

duvane_coefs duvane_coefficients(double fc, double q, double sr, double sr_recip);

// A new object's filter: a value-initialised record (duvane_filter{}: cutoff 0,
// q 0, low-pass, at rest, 44100 Hz) given its creation cutoff and resonance.
void duvane_filter_init(duvane_filter* x, double freq, double q);

// Sets sr and sr_recip; a rate that is not a finite positive number gives 44100.
void duvane_filter_set_rate(duvane_filter* x, double sr);

// Zeroes B, L and S at once. Only while no block runs (construction, chain build).
void duvane_filter_reset(duvane_filter* x);

// Asks the audio thread to zero B, L and S before its next block. Any thread.
void duvane_filter_request_clear(duvane_filter* x);

// Processes one block of n samples. The arithmetic is 64-bit in both widths;
// 32-bit samples are widened on the way in and rounded to nearest on the way
// out. `out` may be the same buffer as `in`. Parameter-signal buffers are read
// only when the matching connection flag is set.
void duvane_filter_process(duvane_filter* x, const float* in, const float* freq_sig,
                           const float* q_sig, float* out, block_length n);
void duvane_filter_process(duvane_filter* x, const double* in, const double* freq_sig,
                           const double* q_sig, double* out, block_length n);
