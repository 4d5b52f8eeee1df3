// Reading variadic arguments as Apple's arm64 callers pass them, on Linux
// arm64. Here va_start gives a va_list whose variadic arguments come first
// from the register save areas (__gr_offs, __vr_offs negative), then from
// __stack, which points at the first argument the caller left on the stack.
// Apple's callers put every variadic argument on the stack, in 8-byte slots,
// and a Mac's va_list is a plain pointer to such slots.
#pragma once

#if !defined(__aarch64__) || defined(__APPLE__)
#error "apple_arm64_va.h reads the va_list of Linux arm64"
#endif

#include <cstdarg>
#include <cstring>

namespace mx::macho {

// A va_list as the arm64 procedure call standard lays it out (the compiler
// does not name its members).
struct VaListLayout {
    void* stack;
    void* general_registers_top;
    void* vector_registers_top;
    int general_registers_offset;
    int vector_registers_offset;
};
static_assert(sizeof(va_list) == sizeof(VaListLayout));

// Marks the register save areas of a started va_list as used up, so that
// every variadic argument is read from the stack, where Apple's callers put
// them.
inline void from_stack_only(va_list& args) {
    VaListLayout layout;
    std::memcpy(&layout, &args, sizeof layout);
    layout.general_registers_offset = 0;
    layout.vector_registers_offset = 0;
    std::memcpy(&args, &layout, sizeof layout);
}

// This system's va_list reading the slots a Mac's va_list points at.
inline void from_apple_va_list(va_list& args, void* apple) {
    const VaListLayout layout{apple, nullptr, nullptr, 0, 0};
    std::memcpy(&args, &layout, sizeof layout);
}

} // namespace mx::macho
