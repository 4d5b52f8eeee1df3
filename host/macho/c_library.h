// The C library functions a bundle may import from the Darwin system
// library, each with the same calling convention and data layout on Linux
// x86-64: mapped to glibc directly or under another name, or written here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace mx::macho {

struct CFunction {
    const char* name; // as the bundle names it: "_memcpy", "___bzero"
    void* address;
};

// A function's address as the data pointer an import table holds.
template <class F> void* address_of(F* f) {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(f));
}

std::span<const CFunction> c_library();

// The allow-list's functions whose arguments Apple's arm64 convention lays
// out unlike Linux's (snprintf, sprintf, vsnprintf) and the loader's entries
// for them, whichever host loads the file: apple_arm64_c_library.h.

// Sets the stack-protector guard bundles check against; called before any
// bundle code runs, and only then changes it (the first time).
void prepare_stack_guard();

} // namespace mx::macho
