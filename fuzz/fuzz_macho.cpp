// libFuzzer's entry point for the Mach-O reader: any bytes, as a bundle's
// executable, go through everything the loader decides before it maps a
// file (reading, checks, fixup decoding, import binding against the tables
// of macho_fuzz_host.h). Nothing is mapped or run.
#include "macho_fuzz_host.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mx::macho::Plan plan;
    std::string why;
    mx::fuzz::plan_fuzzed({data, size}, plan, why);
    return 0;
}
