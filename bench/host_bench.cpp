// The host's message dispatch: selector lookup and argument conversion.
#include "mx_host.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DispatchInt(benchmark::State& state) {
    mx::Patch patch;
    mx::Object* obj = patch.create("mxprobe~");
    const mx::Message m = mx::parse_message("5");
    for (auto _ : state)
        benchmark::DoNotOptimize(patch.send(obj, 0, m));
}
BENCHMARK(BM_DispatchInt);

void BM_DispatchThreeTypedArguments(benchmark::State& state) {
    mx::Patch patch;
    mx::Object* obj = patch.create("mxprobe~");
    const mx::Message m = mx::parse_message("set 3.5 2 foo");
    for (auto _ : state)
        benchmark::DoNotOptimize(patch.send(obj, 0, m));
}
BENCHMARK(BM_DispatchThreeTypedArguments);

} // namespace
