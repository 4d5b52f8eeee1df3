// Cost per output sample of the TIA generator at 44100 Hz in 64-sample
// vectors, both channels sounding, for several playback rates; the jumping
// generator beside the step-by-step reference.
#include "mx/host.h"
#include "tia_reference.h"
#include "tia_sound.h"
#include "tivok_divisor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Voices {
    const char* name;
    int tone1, freq1, tone2, freq2;
};

const Voices voices[] = {
    {"pure", 4, 3, 12, 7},  // square waves, one tripled
    {"poly5", 9, 2, 3, 5},  // 5-bit noise, Poly5-gated 4-bit
    {"poly9", 8, 1, 8, 17}, // 9-bit noise on both
    {"gated", 6, 0, 15, 4}, // divide-by-31 and Poly5-gated pure tones
};

using Generator = void (*)(Tia_sound_state*, double*, std::uint16_t);

void run_tia(benchmark::State& state, Generator gen) {
    const double rate = static_cast<double>(state.range(0)) / 2.0; // argument in half steps
    const Voices& v = voices[state.range(1)];
    Tia_sound_state st;
    std::srand(1);
    Tia_sound_reset(&st, 256);
    Update_tia_sound(&st, TIA_AUDV0, 12);
    Update_tia_sound(&st, TIA_AUDF0, static_cast<std::uint8_t>(v.freq1));
    Update_tia_sound(&st, TIA_AUDC0, static_cast<std::uint8_t>(v.tone1));
    Update_tia_sound(&st, TIA_AUDV1, 9);
    Update_tia_sound(&st, TIA_AUDF1, static_cast<std::uint8_t>(v.freq2));
    Update_tia_sound(&st, TIA_AUDC1, static_cast<std::uint8_t>(v.tone2));
    double out[64];
    for (auto _ : state) {
        st.divisor = tivok_divisor(44100.0, rate); // as the perform routine does
        gen(&st, out, 64);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetLabel(v.name);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 64,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_tia_process(benchmark::State& state) {
    run_tia(state, &Tia_process);
}
void BM_tia_process_by_step(benchmark::State& state) {
    run_tia(state, &Tia_process_by_step);
}

// Playback rates 0.5, 1, 4, 64, 255 (given doubled), every set of voices.
void rates(benchmark::internal::Benchmark* b) {
    for (long voice = 0; voice < 4; ++voice)
        for (long doubled : {1, 2, 8, 128, 510})
            b->Args({doubled, voice});
}

// The whole object through the host: message-side hand-over, divisor,
// generator, one 64-sample vector per iteration.
void BM_tivok_through_host(benchmark::State& state) {
    const Voices& v = voices[state.range(1)];
    mx::Patch patch;
    mx::Object* obj = patch.create("tivok~");
    const int values[6] = {v.tone1, v.freq1, 12, v.tone2, v.freq2, 9};
    for (int inlet : {2, 1, 0, 5, 4, 3})
        patch.send(obj, inlet, std::to_string(values[inlet]));
    patch.send(obj, 6, std::to_string(static_cast<double>(state.range(0)) / 2.0));
    patch.dsp({mx::ChainWidth::Bits64, 44100.0, 64, false});
    for (auto _ : state)
        patch.run(1);
    state.SetLabel(v.name);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 64,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// On a shared machine the fastest repetition is the least disturbed one.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_tia_process)->Apply(rates)->ComputeStatistics("min", fastest);
BENCHMARK(BM_tia_process_by_step)->Apply(rates)->ComputeStatistics("min", fastest);
BENCHMARK(BM_tivok_through_host)->Apply(rates)->ComputeStatistics("min", fastest);

} // namespace
