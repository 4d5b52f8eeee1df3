// The repeat engine per 64-sample vector in each state, beside plain loops
// that fill and copy the same vector and the C library's copy, all measured
// in the same run. Engine and baselines are each one call into another
// translation unit per vector, with the vector size passed at run time (see
// selkin_bench_plain.cpp), and all of them read the same input buffer and
// write the same output buffer. Counter: ns_per_sample. Each benchmark also
// reports the minimum over repetitions (--benchmark_repetitions=N), the
// figure least disturbed by other load on a shared machine.
#include "selkin_bench_plain.h"
#include "selkin_engine.h"
#include "selkin_runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace {

constexpr std::size_t vector_size = 64;
// Frames of 512 samples, the bin-index signal of a 512-point fft~: a frame
// boundary every 8 vectors. The input holds 8 frames.
constexpr std::size_t frame = 512;
constexpr std::size_t input_size = 8 * frame;

// The input of a benchmark and the vector written, each starting on a cache
// line as the host's signal vectors do (otherwise where malloc happens to
// place them moves figures by up to 2x).
template <class T> struct Buffers {
    alignas(64) T input[input_size];
    alignas(64) T out[vector_size];
};

// A bin-index signal, rising 0 .. frame - 1 in every frame, or a constant.
template <class T> std::unique_ptr<Buffers<T>> bin_index_signal() {
    auto b = std::make_unique<Buffers<T>>();
    for (std::size_t i = 0; i < input_size; ++i)
        b->input[i] = static_cast<T>(i % frame);
    return b;
}

template <class T> std::unique_ptr<Buffers<T>> constant_signal(T value) {
    auto b = std::make_unique<Buffers<T>>();
    std::fill(b->input, b->input + input_size, value);
    return b;
}

// Reported as a rate inverted: seconds per sample, shown in ns by the scale.
void per_sample(benchmark::State& state) {
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * vector_size) / 1e9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Calls block(in, out, n) for one vector after another of the input,
// wrapping around, always into the same output vector.
template <class T, class Block>
void run_blocks(benchmark::State& state, Buffers<T>& b, Block block) {
    std::size_t pos = 0;
    for (auto _ : state) {
        block(b.input + pos, b.out, static_cast<block_length>(vector_size));
        benchmark::ClobberMemory();
        pos += vector_size;
        if (pos == input_size) pos = 0;
    }
    per_sample(state);
}

template <class T> void BM_PlainFill(benchmark::State& state) {
    run_blocks(state, *bin_index_signal<T>(),
               [](const T*, T* out, block_length n) { selkin_plain_fill(out, n); });
}

template <class T> void BM_PlainCopy(benchmark::State& state) {
    run_blocks(state, *bin_index_signal<T>(),
               [](const T* in, T* out, block_length n) { selkin_plain_copy(in, out, n); });
}

template <class T> void BM_LibraryCopy(benchmark::State& state) {
    run_blocks(state, *bin_index_signal<T>(),
               [](const T* in, T* out, block_length n) { selkin_library_copy(in, out, n); });
}

// The engine in the state `setup` leaves it in, over `input`, with the inner
// loops this processor runs (or the baseline ones). A repeat that counts
// starts again at 0 whenever the input wraps around, as a new repeat does, so
// that counts stay in the range a session reaches (float-exact).
template <class T, class Setup>
void run_engine(benchmark::State& state, Buffers<T>& b, Setup setup, bool baseline_runs = false) {
    selkin_engine e;
    selkin_engine_init(&e, 0);
    setup(e);
    const selkin_run_set* avx2 = selkin_runs_avx2_if_supported();
    const selkin_run_set& runs = avx2 && !baseline_runs ? *avx2 : selkin_runs_baseline();
    state.SetLabel(runs.name);
    run_blocks(state, b, [&](const T* in, T* out, block_length n) {
        if (in == b.input) e.counter.store(0.0, std::memory_order_relaxed);
        selkin_engine_process_with(runs, &e, in, out, n);
    });
}

void set_idle(selkin_engine&) {}
void set_pass_through(selkin_engine& e) {
    selkin_engine_powerlock(&e);
}
void set_waiting(selkin_engine& e) {
    selkin_engine_int(&e, 4);
}
void set_counting(selkin_engine& e) {
    selkin_engine_int(&e, std::int64_t{1} << 40);
    e.waiting = 0;
}

template <class T> void BM_Idle(benchmark::State& state) {
    run_engine(state, *bin_index_signal<T>(), set_idle);
}

template <class T> void BM_PassThrough(benchmark::State& state) {
    run_engine(state, *bin_index_signal<T>(), set_pass_through);
}

// Armed, with a signal that never falls (an unconnected inlet: zeros).
template <class T> void BM_Waiting(benchmark::State& state) {
    run_engine(state, *constant_signal(T{0}), set_waiting);
}

// Counting through frames of 512 samples.
template <class T> void BM_Counting(benchmark::State& state) {
    run_engine(state, *bin_index_signal<T>(), set_counting);
}

// The same with the inner loops every processor of the target runs.
template <class T> void BM_CountingBaselineLoops(benchmark::State& state) {
    run_engine(state, *bin_index_signal<T>(), set_counting, true);
}

// Counting with a signal that never falls: no frame boundary at all.
template <class T> void BM_CountingNoBoundary(benchmark::State& state) {
    run_engine(state, *constant_signal(T{1}), set_counting);
}

double minimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

#define SELKIN_BENCH(name)                                                                         \
    BENCHMARK_TEMPLATE(name, float)->ComputeStatistics("min", minimum);                            \
    BENCHMARK_TEMPLATE(name, double)->ComputeStatistics("min", minimum)

SELKIN_BENCH(BM_PlainFill);
SELKIN_BENCH(BM_PlainCopy);
SELKIN_BENCH(BM_LibraryCopy);
SELKIN_BENCH(BM_Idle);
SELKIN_BENCH(BM_PassThrough);
SELKIN_BENCH(BM_Waiting);
SELKIN_BENCH(BM_Counting);
SELKIN_BENCH(BM_CountingBaselineLoops);
SELKIN_BENCH(BM_CountingNoBoundary);

} // namespace
