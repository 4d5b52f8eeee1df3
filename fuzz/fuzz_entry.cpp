// libFuzzer's entry point, for one object: the class named by MX_FUZZ_CLASS
// (scripts/fuzz.sh runs one fuzzing run per object).
#include "fuzz_harness.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string fuzzed_class;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* name = std::getenv("MX_FUZZ_CLASS");
    if (name == nullptr || !mx::fuzz::is_object_class(name)) {
        std::fprintf(stderr,
                     "fuzz_externals: MX_FUZZ_CLASS=\"%s\" is not an object of objects.txt\n",
                     name == nullptr ? "" : name);
        std::exit(2);
    }
    fuzzed_class = name;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mx::fuzz::run_session(fuzzed_class, data, size);
    return 0;
}
