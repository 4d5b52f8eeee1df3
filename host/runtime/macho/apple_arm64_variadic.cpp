// The Max host's entries, built on Linux arm64 (apple_arm64_va.h says how
// Apple's variadic arguments are read), and its table of the operations they
// stand for, on every host. The C library's are the loader's own
// (apple_arm64_c_library.h), shared with the Pd loader.
#include "apple_arm64_variadic.h"
#include "macho/apple_arm64_c_library.h"
#if defined(__aarch64__)
#include "macho/apple_arm64_va.h"
#include "object_model.h"
#include "runtime.h"

#include <cstdarg>
#endif

namespace mx::rt::macho {
namespace {

using mx::macho::CFunction;

#if defined(__aarch64__)
using mx::macho::from_stack_only;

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

void dsp_add_apple(t_perfroutine f, int n, ...) {
    va_list words;
    va_start(words, n);
    from_stack_only(words);
    dsp_add_v(f, n, words);
    va_end(words);
}

#endif

} // namespace

std::span<const CFunction> apple_arm64_variadic_entries() {
    static const CFunction entries[] = {
        {"_class_new", MX_APPLE_ARM64_ENTRY(class_new_apple)},
        {"_class_addmethod", MX_APPLE_ARM64_ENTRY(class_addmethod_apple)},
        {"_object_post", MX_APPLE_ARM64_ENTRY(object_post_apple)},
        {"_dsp_add", MX_APPLE_ARM64_ENTRY(dsp_add_apple)},
    };
    return entries;
}

} // namespace mx::rt::macho
