// libFuzzer's entry point.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mx::fuzz::run_session(data, size);
    return 0;
}
