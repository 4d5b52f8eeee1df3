// The table apple_arm64_string.cpp offers (compiled by clang with libc++'s
// headers) and pd_imports.cpp reads (compiled with the rest): C names and
// types only, so that both compilers agree on them.
#pragma once

#include <cstddef>

extern "C" {
struct MxmachoEntry {
    const char* name; // as a module imports it
    void* address;
};
extern const MxmachoEntry mxmacho_apple_arm64_string[];
extern const std::size_t mxmacho_apple_arm64_string_count;
}
