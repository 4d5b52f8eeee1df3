// Built on Linux arm64 only. Here va_start gives a va_list whose variadic
// arguments come first from the register save areas (__gr_offs, __vr_offs
// negative), then from __stack, which points at the first argument the
// caller left on the stack. Setting both offsets to 0 marks the save areas as
// used up, so every variadic argument is read from the stack, in 8-byte
// slots: where Apple's callers put them.
#include "apple_arm64_variadic.h"
#include "c_library.h"
#include "object_model.h"
#include "runtime.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(__aarch64__) || defined(__APPLE__)
#error "apple_arm64_variadic.cpp reads the va_list of Linux arm64"
#endif

namespace mx::rt::macho {
namespace {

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

// Marks the register save areas of a started va_list as used up.
void from_stack_only(va_list& args) {
    VaListLayout layout;
    std::memcpy(&layout, &args, sizeof layout);
    layout.general_registers_offset = 0;
    layout.vector_registers_offset = 0;
    std::memcpy(&args, &layout, sizeof layout);
}

t_class* class_new_apple(const char* name, method mnew, method mfree, long size, method, int type,
                         ...) {
    va_list types;
    va_start(types, type);
    from_stack_only(types);
    t_class* made = model::class_new_v(name, mnew, mfree, size, type, types);
    va_end(types);
    return made;
}

t_max_err class_addmethod_apple(t_class* c, method m, const char* name, ...) {
    va_list types;
    va_start(types, name);
    from_stack_only(types);
    const t_max_err result = model::class_addmethod_v(c, m, name, types);
    va_end(types);
    return result;
}

void object_post_apple(t_object* x, const char* format, ...) {
    va_list args;
    va_start(args, format);
    from_stack_only(args);
    object_post_v(x, format, args);
    va_end(args);
}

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

} // namespace

std::span<const CFunction> apple_arm64_variadic_entries() {
    static const CFunction entries[] = {
        {"_class_new", address_of(&class_new_apple)},
        {"_class_addmethod", address_of(&class_addmethod_apple)},
        {"_object_post", address_of(&object_post_apple)},
        {"_snprintf", address_of(&snprintf_apple)},
        {"_sprintf", address_of(&sprintf_apple)},
    };
    return entries;
}

} // namespace mx::rt::macho
