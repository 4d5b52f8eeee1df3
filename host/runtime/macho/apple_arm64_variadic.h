// The Max host's operations whose arguments Apple's arm64 convention lays
// out unlike Linux's: its variadic ones. Apple's convention passes every
// variadic argument on the stack, in 8-byte slots; Linux's passes them in
// registers first. Each entry is declared with the same named arguments, so
// these still arrive in registers, and reads the rest from the stack.
#pragma once

#include "macho/c_library.h"

#include <span>

namespace mx::rt::macho {

// The operations by the name a bundle imports ("_class_new"), each with its
// entry (on Linux arm64; null elsewhere).
std::span<const mx::macho::CFunction> apple_arm64_variadic_entries();

} // namespace mx::rt::macho
