// duvane~ kernel throughput: one 64-sample block per iteration, per response,
// per sample width, with numbers or a cutoff signal as parameters.
#include "duvane_kernel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

template <class Sample> void duvane_block_bench(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    const bool cutoff_signal = state.range(1) != 0;
    const std::int32_t n = 64;
    std::vector<Sample> in(n), cutoff(n, Sample(1000)), q(n, Sample(0.5)), out(n);
    for (std::int32_t i = 0; i < n; ++i)
        in[std::size_t(i)] = Sample(std::sin(0.1 * i));
    duvane_state st;
    st.freq = 1000.0;
    st.q = 0.5;
    st.mode = mode;
    st.freq_is_signal = cutoff_signal;
    duvane_set_rate(&st, 44100.0);
    for (auto _ : state) {
        duvane_block(&st, in.data(), cutoff.data(), q.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(duvane_block_bench<double>)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});
BENCHMARK(duvane_block_bench<float>)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

} // namespace
