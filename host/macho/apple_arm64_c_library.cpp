// The C library's functions as Apple's arm64 callers call them.
#include "apple_arm64_c_library.h"
#if defined(__aarch64__)
#include "apple_arm64_va.h"

#include <cstdio>
#endif

namespace mx::macho {

#if defined(__aarch64__)
// Apple's callers put every variadic argument on the stack, so `from_stack_only` marks the
// register save areas as used up before `vsnprintf` reads anything; without it the first arguments
// would come from saved registers that hold no argument. `sprintf_apple` below works the same way.
int snprintf_apple(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    from_stack_only(args);
    const int written = std::vsnprintf(out, size, format, args);
    va_end(args);
    return written;
}

int sprintf_apple(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    from_stack_only(args);
    const int written = std::vsprintf(out, format, args);
    va_end(args);
    return written;
}

// The arguments are not this function's own, so there is no va_start or va_end; the built va_list
// reads the Mac's 8-byte slots through its stack pointer, and its register offsets are zero.
int vsnprintf_apple(char* out, std::size_t size, const char* format, void* apple_args) {
    va_list args;
    from_apple_va_list(args, apple_args);
    return std::vsnprintf(out, size, format, args);
}
#endif

// Each entry is null on hosts that are not arm64, so the names stay in the table with no code
// behind them.
std::span<const CFunction> apple_arm64_c_library() {
    static const CFunction entries[] = {
        {"_snprintf", MX_APPLE_ARM64_ENTRY(snprintf_apple)},
        {"_sprintf", MX_APPLE_ARM64_ENTRY(sprintf_apple)},
        {"_vsnprintf", MX_APPLE_ARM64_ENTRY(vsnprintf_apple)},
    };
    return entries;
}

} // namespace mx::macho
