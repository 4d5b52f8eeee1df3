// The C library functions a bundle may import from the Darwin system
// library, each with the same calling convention and data layout on Linux
// x86-64: mapped to glibc directly or under another name, or written here.
#pragma once

#include <cstdint>
#include <span>

namespace mx::rt::macho {

struct CFunction {
    const char* name; // as the bundle names it: "_memcpy", "___bzero"
    void* address;
};

// A function's address as the data pointer an import table holds.
template <class F> void* address_of(F* f) {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(f));
}

std::span<const CFunction> c_library();

// Sets the stack-protector guard bundles check against; called before any
// bundle code runs, and only then changes it (the first time).
void prepare_stack_guard();

} // namespace mx::rt::macho
