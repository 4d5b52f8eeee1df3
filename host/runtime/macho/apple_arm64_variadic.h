// Entries for the variadic functions that arm64 bundles call. Apple's arm64
// convention passes every variadic argument on the stack, in 8-byte slots;
// Linux's passes them in registers first. Each entry is declared with the
// same named arguments, so these still arrive in registers, and reads the
// rest from the stack.
#pragma once

#include "macho/c_library.h"

#include <span>

namespace mx::rt::macho {

// The entries by the name a bundle imports ("_snprintf"). Defined on Linux
// arm64 only (apple_arm64_variadic.cpp).
std::span<const mx::macho::CFunction> apple_arm64_variadic_entries();

} // namespace mx::rt::macho
