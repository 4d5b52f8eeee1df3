// The entries an arm64 slice's calls of Pd's variadic functions and of the
// C library's are bound to on Linux arm64: Apple's convention passes every
// variadic argument on the stack, in 8-byte slots, and a va_list as a plain
// pointer (host/macho/apple_arm64_va.h).
#pragma once

#include "c_library.h"

#include <span>

namespace mx::pd_macho {

// By the name the file imports ("_class_new"). Linux arm64 only.
std::span<const mx::macho::CFunction> pd_apple_arm64_entries();

} // namespace mx::pd_macho
