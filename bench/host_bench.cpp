// The host's message dispatch: selector lookup and argument conversion.
#include "mx/host.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Dispatch(benchmark::State& state, const char* text) {
    mx::Patch patch({MX_TEST_MODULE_DIR});
    mx::Object* obj = patch.create("mxprobe~");
    const mx::Message m = mx::parse_message(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(patch.send(obj, 0, m));
}
BENCHMARK_CAPTURE(BM_Dispatch, int, "5");
BENCHMARK_CAPTURE(BM_Dispatch, three_typed_arguments, "set 3.5 2 foo");

} // namespace
