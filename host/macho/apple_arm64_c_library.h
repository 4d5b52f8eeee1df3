// The entries for the C library's functions whose arguments Apple's arm64
// convention lays out unlike Linux's: snprintf and sprintf (variadic) and
// vsnprintf (a Mac's va_list is a plain pointer). Linux arm64 only.
#pragma once

#include "c_library.h"

#include <cstddef>
#include <span>

namespace mx::macho {

int snprintf_apple(char* out, std::size_t size, const char* format, ...);
int sprintf_apple(char* out, const char* format, ...);
// `apple_args` is a Mac's va_list: a pointer to the arguments' 8-byte slots.
int vsnprintf_apple(char* out, std::size_t size, const char* format, void* apple_args);

// The three by the name a bundle imports ("_snprintf"): the one table both
// hosts' loaders bind them from.
std::span<const CFunction> apple_arm64_c_library_entries();

} // namespace mx::macho
