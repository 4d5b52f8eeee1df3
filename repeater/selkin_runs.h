// The repeat engine's inner loops on plain sample buffers: runs of -1, or of
// counter values, up to the next frame boundary. They are built once for the
// baseline instruction set and, on x86-64, once more for AVX2 (twice the
// samples per instruction); the engine picks the set this processor runs when
// it is loaded.
#pragma once

#include "block_length.h"

#include <cstddef>
#include <cstdint>

template <class T> struct selkin_run_ops {
    // out[0 .. n) = -1.
    void (*fill)(T* out, std::size_t n);
    // b is the first frame boundary in [k, n), n if none: the first sample
    // below the one before it, *p being the sample before in[k]. Writes -1 at
    // out[k .. b), sets *p to the last sample before b (in[b - 1], or *p as
    // it was when b == k) and returns b. Every input sample is read before
    // the output at its position is written, and in[b] is left unread, so
    // `out` may be `in`.
    std::size_t (*fill_to_boundary)(const T* in, T* out, std::size_t k, std::size_t n, T* p);
    // The same run, writing the counter values first, first + 1, ... (whole
    // numbers in [0, 2^53], each rounded to the sample width) instead of -1.
    std::size_t (*count_to_boundary)(const T* in, T* out, std::size_t k, std::size_t n, T* p,
                                     double first);
};

struct selkin_run_set {
    const char* name;
    selkin_run_ops<float> f32;
    selkin_run_ops<double> f64;
};

// The set every processor of the target runs.
const selkin_run_set& selkin_runs_baseline();
#if SELKIN_HAVE_AVX2
const selkin_run_set& selkin_runs_avx2(); // call only where the processor has AVX2
#endif
// The AVX2 set when this build has it and the processor (and its operating
// system) supports it; null otherwise.
const selkin_run_set* selkin_runs_avx2_if_supported();

struct selkin_engine;
// selkin_engine_process with a given set of loops (selkin_engine_process passes
// the set picked at load); any set this processor supports gives the same
// output.
void selkin_engine_process_with(const selkin_run_set& runs, selkin_engine* e, const float* in,
                                float* out, block_length n);
void selkin_engine_process_with(const selkin_run_set& runs, selkin_engine* e, const double* in,
                                double* out, block_length n);
