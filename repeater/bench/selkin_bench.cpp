// The repeat engine per 64-sample vector in each state, beside a plain fill
// and a plain copy of the same vector measured in the same run. Engine and
// baselines are each one call into another translation unit per vector, with
// the vector size passed at run time (see selkin_bench_plain.cpp). Counters:
// ns_per_sample.
#include "selkin_bench_plain.h"
#include "selkin_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

constexpr std::size_t vector_size = 64;

template <class T>
using Count = std::conditional_t<std::is_same_v<T, float>, std::int32_t, std::int64_t>;

// Reported as a rate inverted: seconds per sample, shown in ns by the scale.
void per_sample(benchmark::State& state) {
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * vector_size) / 1e9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class T> void BM_PlainFill(benchmark::State& state) {
    std::vector<T> out(vector_size);
    for (auto _ : state) {
        selkin_plain_fill(out.data(), static_cast<Count<T>>(vector_size));
        benchmark::ClobberMemory();
    }
    per_sample(state);
}

// The same fill and copy written in the benchmark loop, where the compiler
// sees the vector size and may inline and specialise them: shown for
// reference only, the ratios are taken against the calls above.
template <class T> void BM_PlainFillInlined(benchmark::State& state) {
    std::vector<T> out(vector_size);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), static_cast<T>(-1));
        benchmark::ClobberMemory();
    }
    per_sample(state);
}

template <class T> void BM_PlainCopyInlined(benchmark::State& state) {
    std::vector<T> in(vector_size, static_cast<T>(3)), out(vector_size);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), vector_size * sizeof(T));
        benchmark::ClobberMemory();
    }
    per_sample(state);
}

template <class T> void BM_PlainCopy(benchmark::State& state) {
    std::vector<T> in(vector_size, static_cast<T>(3)), out(vector_size);
    for (auto _ : state) {
        selkin_plain_copy(in.data(), out.data(), static_cast<Count<T>>(vector_size));
        benchmark::ClobberMemory();
    }
    per_sample(state);
}

// Runs the engine over `input` one vector after another, wrapping around.
// With `restart`, each wrap sets the counter back to 0, as a new repeat
// does, so that counts stay in the range a session reaches (float-exact).
template <class T>
void run_engine(benchmark::State& state, t_selkin_engine& e, const std::vector<T>& input,
                bool restart = false) {
    std::vector<T> out(vector_size);
    std::size_t pos = 0;
    for (auto _ : state) {
        selkin_engine_block(&e, input.data() + pos, out.data(), static_cast<Count<T>>(vector_size));
        benchmark::ClobberMemory();
        pos += vector_size;
        if (pos == input.size()) {
            pos = 0;
            if (restart) e.counter.store(0.0, std::memory_order_relaxed);
        }
    }
    per_sample(state);
}

template <class T> void BM_Idle(benchmark::State& state) {
    t_selkin_engine e;
    selkin_engine_init(&e, 4);
    run_engine(state, e, std::vector<T>(vector_size));
}

template <class T> void BM_PassThrough(benchmark::State& state) {
    t_selkin_engine e;
    selkin_engine_init(&e, 4);
    selkin_engine_powerlock(&e);
    run_engine(state, e, std::vector<T>(vector_size, static_cast<T>(5)));
}

// Armed, with a signal that never falls (an unconnected inlet: zeros).
template <class T> void BM_Waiting(benchmark::State& state) {
    t_selkin_engine e;
    selkin_engine_init(&e, 4);
    selkin_engine_bang(&e);
    run_engine(state, e, std::vector<T>(vector_size));
}

// Counting through frames of 512 samples: one frame boundary every 8 vectors.
template <class T> void BM_Counting(benchmark::State& state) {
    t_selkin_engine e;
    selkin_engine_init(&e, 0);
    selkin_engine_int(&e, std::int64_t{1} << 40);
    e.waiting = 0;
    std::vector<T> input(512 * 8);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<T>(i % 512);
    run_engine(state, e, input, true);
}

// Counting with a signal that never falls: no frame boundary at all.
template <class T> void BM_CountingNoBoundary(benchmark::State& state) {
    t_selkin_engine e;
    selkin_engine_init(&e, 0);
    selkin_engine_int(&e, std::int64_t{1} << 40);
    e.waiting = 0;
    run_engine(state, e, std::vector<T>(512 * 8, static_cast<T>(1)), true);
}

BENCHMARK_TEMPLATE(BM_PlainFill, float);
BENCHMARK_TEMPLATE(BM_PlainFill, double);
BENCHMARK_TEMPLATE(BM_PlainCopy, float);
BENCHMARK_TEMPLATE(BM_PlainCopy, double);
BENCHMARK_TEMPLATE(BM_PlainFillInlined, float);
BENCHMARK_TEMPLATE(BM_PlainFillInlined, double);
BENCHMARK_TEMPLATE(BM_PlainCopyInlined, float);
BENCHMARK_TEMPLATE(BM_PlainCopyInlined, double);
BENCHMARK_TEMPLATE(BM_Idle, float);
BENCHMARK_TEMPLATE(BM_Idle, double);
BENCHMARK_TEMPLATE(BM_PassThrough, float);
BENCHMARK_TEMPLATE(BM_PassThrough, double);
BENCHMARK_TEMPLATE(BM_Waiting, float);
BENCHMARK_TEMPLATE(BM_Waiting, double);
BENCHMARK_TEMPLATE(BM_Counting, float);
BENCHMARK_TEMPLATE(BM_Counting, double);
BENCHMARK_TEMPLATE(BM_CountingNoBoundary, float);
BENCHMARK_TEMPLATE(BM_CountingNoBoundary, double);

} // namespace
