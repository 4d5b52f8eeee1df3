// The imports whose arguments Apple's arm64 convention lays out unlike
// Linux's, and the entries that read Apple's layout for them: the one table
// of the C library's (snprintf and sprintf, variadic; vsnprintf, whose Mac
// va_list is a plain pointer), which every host's loader binds, and the way
// each host writes its own table (MX_APPLE_ARM64_ENTRY). The entries exist
// on Linux arm64 only; elsewhere the tables keep their names, with no entry.
#pragma once

#include "c_library.h"

#include <cstddef>
#include <span>

// A table's entry for such an import: the function's address on Linux
// arm64, null on other hosts (where no code reading Apple's layout is built,
// and no arm64 slice is loaded).
#if defined(__aarch64__)
#define MX_APPLE_ARM64_ENTRY(function) ::mx::macho::address_of(&(function))
#else
#define MX_APPLE_ARM64_ENTRY(function) nullptr
#endif

namespace mx::macho {

#if defined(__aarch64__)
int snprintf_apple(char* out, std::size_t size, const char* format, ...);
int sprintf_apple(char* out, const char* format, ...);
// `apple_args` is a Mac's va_list: a pointer to the arguments' 8-byte slots.
int vsnprintf_apple(char* out, std::size_t size, const char* format, void* apple_args);
#endif

// The C library's such functions by the name a bundle imports
// ("_snprintf"), each with its entry.
std::span<const CFunction> apple_arm64_c_library();

} // namespace mx::macho
