// libFuzzer's entry point for the Mach-O reader: any bytes, as a bundle's
// executable, go through everything the loader decides before it maps a
// file (reading, checks, fixup decoding, import binding). Nothing is mapped
// or run.
#include "macho/plan.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mx::rt::macho::Plan plan;
    std::string why;
    mx::rt::macho::plan_load({data, size}, plan, why);
    return 0;
}
