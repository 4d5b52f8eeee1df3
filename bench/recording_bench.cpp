// The runner's recording files: opening a name N folders deep, each folder
// checked to lie inside the output folder. The time should grow with N, not
// N squared.
#include "recording.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void BM_OpenDeepRecording(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mx-bench-deep-" + std::to_string(getpid()));
    std::string name;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        name += "d/";
    name += "x.txt";
    for (auto _ : state) {
        mxhost::RecordingFolder recordings(folder.string());
        benchmark::DoNotOptimize(recordings.open(name, 44100.0));
    }
    std::filesystem::remove_all(folder);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenDeepRecording)->RangeMultiplier(4)->Range(25, 1600)->Complexity();

} // namespace
