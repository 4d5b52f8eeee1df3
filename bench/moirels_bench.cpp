// Time of one step for ordinary parameters and for the most expensive ones.
#include "moirel_step.h"
#include "mx/host.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

namespace {

void ignore_list(void*, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}
void ignore_int(void*, std::int64_t) {}

// limit from the first argument; with a second argument of 1 every cell is
// reseeded before each step to a huge odd value 10^7 above its left
// neighbour, which sends the harmonic search down its longest road.
void BM_MoirelStep(benchmark::State& state) {
    moirel_cells c{};
    c.limit = state.range(0);
    const bool huge_cells = state.range(1) != 0;
    const moirel_output out{&ignore_list, &ignore_int, nullptr};
    for (auto _ : state) {
        if (huge_cells) {
            state.PauseTiming();
            for (int i = 0; i < moirel_cell_count; ++i)
                c.cell_freq[i] = 0x5555555555555555 + i * 10000000;
            state.ResumeTiming();
        }
        moirel_cells_process(&c, out);
        benchmark::DoNotOptimize(c.cell_freq[0]);
    }
}
BENCHMARK(BM_MoirelStep)
    ->Args({7, 0})
    ->Args({4097, 0})
    ->Args({std::numeric_limits<std::int64_t>::max(), 0})
    ->Args({2000001, 1})
    ->Args({2000002, 1})
    ->Args({std::numeric_limits<std::int64_t>::max(), 1})
    ->Unit(benchmark::kMicrosecond);

void BM_FindHarmonicDefaultLimit(benchmark::State& state) {
    std::int64_t base = 1250;
    for (auto _ : state) {
        benchmark::DoNotOptimize(moirel_find_harmonic(base, 50, 7));
        base = base == 1250 ? 100 : 1250;
    }
}
BENCHMARK(BM_FindHarmonicDefaultLimit);

// One "bang" through the host: dispatch, the step and 51 deliveries to a
// receiver on the outlet.
void BM_MoirelsBangThroughHost(benchmark::State& state) {
    mx::Patch patch;
    mx::Object* obj = patch.create("moirels");
    std::int64_t received = 0;
    patch.on_message(obj, 0, [&](const mx::Message&) { ++received; });
    const mx::Message bang = mx::parse_message("bang");
    for (auto _ : state)
        patch.send(obj, 0, bang);
    benchmark::DoNotOptimize(received);
    state.counters["messages"] =
        benchmark::Counter(static_cast<double>(received), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MoirelsBangThroughHost)->Unit(benchmark::kMicrosecond);

} // namespace
