// duvane~ kernel throughput: one 64-sample block per iteration, per response,
// per sample width, with numbers or a cutoff signal as parameters.
#include "duvane_filter.h"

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
    duvane_filter st;
    st.freq = 1000.0;
    st.q = 0.5;
    st.mode = mode;
    st.freq_is_signal = cutoff_signal;
    duvane_filter_set_rate(&st, 44100.0);
    for (auto _ : state) {
        duvane_filter_process(&st, in.data(), cutoff.data(), q.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The floor: the same per-sample chain of dependent operations in a bare loop
// over locals, with nothing around it (no parameters, no state in memory, no
// mode). The kernel's figures are read against this one from the same run.
void duvane_bare_chain_bench(benchmark::State& state) {
    const std::int32_t n = 64;
    std::vector<double> in(n), out(n);
    for (std::int32_t i = 0; i < n; ++i)
        in[std::size_t(i)] = std::sin(0.1 * i);
    const double F = 0.07122286526672872, D = 0.49, K = 0.46258503401360546, G = 4.0 / 44100.0;
    const double offsets[3] = {1e-10, 0.0, -1e-10};
    double B = 0.0, L = 0.0, S = 0.0;
    for (auto _ : state) {
        int k = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            S = S * (1.0 - K) + in[std::size_t(i)] * K;
            const double L1 = L + B * F;
            const double H1 = (S - L1) - B * D;
            const double B1 = B + H1 * F;
            const double L2 = L1 + B1 * F;
            const double H2 = (S - L2) - B1 * D;
            L = L2 + offsets[k];
            k = k + 1 == 3 ? 0 : k + 1;
            const double B2 = B1 + H2 * F;
            B = B2 - ((B2 * B2) * B2) * G;
            out[std::size_t(i)] = H2 + L;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(duvane_bare_chain_bench);

BENCHMARK(duvane_block_bench<double>)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});
BENCHMARK(duvane_block_bench<float>)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

} // namespace
