// The host: message dispatch, a long chain of signal objects, and patch edits
// and chain builds on large patches.
#include "mx/host.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The probe lives in the test modules' folder, which no host searches by default.
std::vector<std::string> test_modules() {
    return {MX_TEST_MODULE_DIR};
}

void BM_Dispatch(benchmark::State& state, const char* text) {
    mx::Patch patch(test_modules());
    mx::Object* obj = patch.create("mxprobe~");
    const mx::Message m = mx::parse_message(text);
    for (auto _ : state)
        patch.send(obj, 0, m);
}
BENCHMARK_CAPTURE(BM_Dispatch, int, "5");
BENCHMARK_CAPTURE(BM_Dispatch, three_typed_arguments, "set 3.5 2 foo");

// 200 selkin~ in series, each passing its input through ("powerlock"), fed
// and recorded at the ends: the chain's own cost per object and sample, to
// set beside the engine's pass-through (bench_selkin) times the object count.
void BM_PassThroughChain(benchmark::State& state) {
    constexpr int objects = 200;
    const bool in_place = state.range(1) != 0;
    const auto width = state.range(0) == 32 ? mx::ChainWidth::Bits32 : mx::ChainWidth::Bits64;
    mx::Patch patch;
    std::vector<mx::Object*> chain;
    for (int i = 0; i < objects; ++i) {
        chain.push_back(patch.create("selkin~"));
        patch.send(chain.back(), 0, "powerlock");
        if (i > 0) patch.connect(chain[static_cast<std::size_t>(i) - 1], 0, chain.back(), 0);
    }
    std::vector<double> ramp(1 << 16);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i % 512);
    patch.feed(chain.front(), 0, ramp);
    patch.record(chain.back(), 0,
                 [](std::span<const double> v) { benchmark::DoNotOptimize(v.data()); });
    constexpr long vector_size = 64;
    patch.dsp({width, 44100.0, vector_size, in_place});
    for (auto _ : state)
        patch.run(1);
    const double samples = static_cast<double>(state.iterations()) * vector_size * objects;
    state.counters["ns_per_sample_per_object"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PassThroughChain)
    ->ArgNames({"width", "in_place"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({32, 0})
    ->Args({32, 1});

// Patch edits on a series of N objects, connected last cord first, and the
// build of its chain: both near-linear in objects plus cords.
void BM_ConnectSeriesBackward(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto patch_owner = std::make_unique<mx::Patch>(test_modules());
        mx::Patch& patch = *patch_owner;
        state.ResumeTiming();
        std::vector<mx::Object*> objects;
        for (int i = 0; i < n; ++i)
            objects.push_back(patch.create("mxprobe~"));
        for (int i = n - 2; i >= 0; --i)
            patch.connect(objects[static_cast<std::size_t>(i) + 1], 1,
                          objects[static_cast<std::size_t>(i)], 0);
        state.PauseTiming(); // the patch's teardown is not an edit
        patch_owner.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ConnectSeriesBackward)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_BuildChainOfSeries(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    mx::Patch patch(test_modules());
    std::vector<mx::Object*> objects;
    for (int i = 0; i < n; ++i) {
        objects.push_back(patch.create("mxprobe~"));
        if (i > 0) patch.connect(objects[static_cast<std::size_t>(i) - 1], 1, objects.back(), 0);
    }
    for (auto _ : state)
        patch.dsp({mx::ChainWidth::Bits64, 44100.0, 1, false});
    state.SetComplexityN(n);
}
BENCHMARK(BM_BuildChainOfSeries)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
