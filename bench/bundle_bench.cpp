// The macOS bundles through the host's Mach-O loader beside the Linux modules,
// on the same work: built twice, as bench_linux_modules (the build's modules)
// and bench_macos_bundles (MX_BENCH_BUNDLE_DIR: the bundles' folder only).
// Each program loads one kind: a class name names one module per process.
// The loader adds nothing per call (imports are bound at load): what differs
// is the compiler. Measured on a busy 2-core machine, CPU time per sample,
// fastest of 5: tivok~ at rate 64 11.6 ns from the bundle (clang -O2), 6.7 ns
// from the Linux module (GCC -O3), 14.0 ns from the Linux module built with
// clang -O2 (CXX=clang++); selkin~ and moirels within a few per cent either way.
#include "mx/host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// MX_BENCH_MODULE_DIR, when set, names the one folder to load from (another
// build's modules: bench/compilers.sh compares builds in one run).
std::vector<std::string> modules() {
    if (const char* dir = std::getenv("MX_BENCH_MODULE_DIR"); dir && *dir) return {dir};
#if defined(MX_BENCH_BUNDLE_DIR)
    return {MX_BENCH_BUNDLE_DIR};
#else
    return mx::default_search_path();
#endif
}

void per_sample(benchmark::State& state, long samples_per_iteration) {
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(samples_per_iteration),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// tivok~: both channels sounding (9-bit noise on both, square waves, or
// gated pulse waves), 16 vectors of 64 samples per iteration, at playback
// rates 1 and 64.
struct Tivok_voices {
    const char* name;
    const char* registers[6]; // inlets 0..5: tone, frequency, volume of each channel
};
const Tivok_voices tivok_voices[] = {
    {"noise", {"8", "1", "12", "8", "17", "9"}},
    {"square", {"4", "3", "12", "12", "7", "9"}},
    {"gated", {"6", "0", "12", "15", "4", "9"}},
};

void BM_tivok(benchmark::State& state) {
    const Tivok_voices& voices = tivok_voices[state.range(1)];
    mx::Patch patch(modules());
    mx::Object* obj = patch.create("tivok~");
    for (int inlet = 0; inlet < 6; ++inlet)
        patch.send(obj, inlet, voices.registers[inlet]);
    patch.send(obj, 6, std::to_string(state.range(0)));
    patch.dsp({mx::ChainWidth::Bits64, 44100.0, 64, false});
    for (auto _ : state)
        patch.run(16);
    state.SetLabel(voices.name);
    per_sample(state, 16 * 64);
}

// selkin~ repeating frames of a sync ramp, 64-bit and 32-bit chains.
void BM_selkin(benchmark::State& state) {
    const auto width = state.range(0) == 64 ? mx::ChainWidth::Bits64 : mx::ChainWidth::Bits32;
    mx::Patch patch(modules());
    mx::Object* obj = patch.create("selkin~ 1000000000");
    std::vector<double> sync(1 << 16);
    for (std::size_t i = 0; i < sync.size(); ++i)
        sync[i] = static_cast<double>(i % 256);
    patch.feed(obj, 0, sync);
    patch.dsp({width, 44100.0, 64, false});
    patch.send(obj, 0, "bang");
    for (auto _ : state)
        patch.run(16);
    per_sample(state, 16 * 64);
}

// duvane~ low-pass and band-pass on white noise, 16 vectors of 64 samples
// per iteration. The noise is fed again before it runs out: a filter left to
// decay on zeros would reach subnormal numbers, whose cost is the machine's.
void BM_duvane(benchmark::State& state) {
    mx::Patch patch(modules());
    mx::Object* obj = patch.create("duvane~ 1000. 0.7");
    patch.send(obj, 0, std::to_string(state.range(0)));
    std::vector<double> input(1 << 16);
    std::uint32_t noise = 1;
    for (double& x : input) {
        noise = noise * 1664525u + 1013904223u;
        x = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    }
    patch.feed(obj, 0, input);
    patch.dsp({mx::ChainWidth::Bits64, 44100.0, 64, false});
    const long runs_per_feed = static_cast<long>(input.size()) / (16 * 64);
    long runs = 0;
    for (auto _ : state) {
        if (++runs == runs_per_feed) {
            state.PauseTiming();
            patch.feed(obj, 0, input);
            runs = 0;
            state.ResumeTiming();
        }
        patch.run(16);
    }
    per_sample(state, 16 * 64);
}

// moirels: one "bang" (a step and its 26 outputs) to a receiver.
void BM_moirels_bang(benchmark::State& state) {
    mx::Patch patch(modules());
    mx::Object* obj = patch.create("moirels");
    long received = 0;
    patch.on_message(obj, 0, [&](const mx::Message&) { ++received; });
    patch.send(obj, 0, "nrand 10 500 90");
    for (auto _ : state)
        patch.send(obj, 0, "bang");
    benchmark::DoNotOptimize(received);
}

// On a shared machine the fastest repetition is the least disturbed one.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_duvane)->Arg(0)->Arg(2)->ComputeStatistics("min", fastest);
BENCHMARK(BM_tivok)->ArgsProduct({{1, 64}, {0, 1, 2}})->ComputeStatistics("min", fastest);
BENCHMARK(BM_selkin)->Arg(32)->Arg(64)->ComputeStatistics("min", fastest);
BENCHMARK(BM_moirels_bang)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

} // namespace
