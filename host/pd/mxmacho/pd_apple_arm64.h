// Pd's variadic functions as an arm64 slice's calls reach them on Linux
// arm64: Apple's convention passes every variadic argument on the stack, in
// 8-byte slots, and a va_list as a plain pointer (host/macho/apple_arm64_va.h).
#pragma once

#include "c_library.h"

#include <span>

namespace mx::pd_macho {

// Every variadic function of Pd's API by the name the file imports
// ("_class_new"), each with its entry (on Linux arm64; null for those
// without one, and on other hosts). The C library's are the loader's own.
std::span<const mx::macho::CFunction> pd_apple_arm64();

} // namespace mx::pd_macho
