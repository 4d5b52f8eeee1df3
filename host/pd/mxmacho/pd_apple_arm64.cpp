// Pd's variadic functions as Apple's arm64 callers call them. Each entry is
// declared with Pd's named arguments, which arrive in registers on both
// systems, and reads the rest from the stack. Pd has no va_list forms of
// these: post and pd_error get the text formatted here (as Pd formats it,
// into MAXPDSTRING bytes); class_new and class_addmethod get the argument
// types read up to A_NULL and passed on as explicit arguments; dsp_add's
// arguments go to dsp_addv from a buffer on the stack (nothing here may throw
// into the module's code). The entries are built on Linux arm64; the table
// of Pd's variadic functions on every host. The C library's entries are the
// loader's own (apple_arm64_c_library.h), shared with the Max host.
#include "pd_apple_arm64.h"
#include "apple_arm64_c_library.h"
#include "pd_imports.h"
#if defined(__aarch64__)
#include "apple_arm64_va.h"

#include <m_pd.h>

#include <array>
#include <cstdio>
#endif

#include <string_view>
#include <vector>

namespace mx::pd_macho {
namespace {

using mx::macho::CFunction;

#if defined(__aarch64__)
using mx::macho::from_stack_only;

// The text of a started va_list of Apple's layout, as Pd formats its own.
void format_apple(char (&text)[MAXPDSTRING], const char* format, va_list& args) {
    from_stack_only(args);
    std::vsnprintf(text, sizeof text, format, args);
}

void post_apple(const char* format, ...) {
    char text[MAXPDSTRING];
    va_list args;
    va_start(args, format);
    format_apple(text, format, args);
    va_end(args);
    post("%s", text);
}

void pd_error_apple(const void* object, const char* format, ...) {
    char text[MAXPDSTRING];
    va_list args;
    va_start(args, format);
    format_apple(text, format, args);
    va_end(args);
    pd_error(object, "%s", text);
}

// The argument types from `first` up to A_NULL, the rest A_NULL. Pd checks
// at most MAXPDARG and refuses more itself, so one more than that is read,
// for Pd to see and report; nothing past A_NULL is read.
struct Types {
    t_atomtype t[MAXPDARG + 2];
};

Types read_types(t_atomtype first, va_list& rest) {
    Types types;
    for (t_atomtype& t : types.t)
        t = A_NULL;
    t_atomtype next = first;
    for (int n = 0; n < MAXPDARG + 1 && next != A_NULL; ++n) {
        types.t[n] = next;
        if (n < MAXPDARG) next = static_cast<t_atomtype>(va_arg(rest, int));
    }
    return types;
}

t_class* class_new_apple(t_symbol* name, t_newmethod make, t_method free, size_t size, int flags,
                         t_atomtype first, ...) {
    va_list rest;
    va_start(rest, first);
    from_stack_only(rest);
    const Types a = read_types(first, rest);
    va_end(rest);
    return class_new(name, make, free, size, flags, a.t[0], a.t[1], a.t[2], a.t[3], a.t[4], a.t[5],
                     a.t[6], A_NULL);
}

void class_addmethod_apple(t_class* c, t_method method, t_symbol* selector, t_atomtype first, ...) {
    va_list rest;
    va_start(rest, first);
    from_stack_only(rest);
    const Types a = read_types(first, rest);
    va_end(rest);
    class_addmethod(c, method, selector, a.t[0], a.t[1], a.t[2], a.t[3], a.t[4], a.t[5], a.t[6],
                    A_NULL);
}

// More words than any signal routine takes; a call with more (or fewer than
// none) is refused with an error instead of reading past its arguments.
constexpr int dsp_add_most_words = 64;

void dsp_add_apple(t_perfroutine routine, int n, ...) {
    if (n < 0 || n > dsp_add_most_words) {
        pd_error(nullptr, "mxmacho: dsp_add with %d words refused (at most %d)", n,
                 dsp_add_most_words);
        return;
    }
    std::array<t_int, dsp_add_most_words> arguments{};
    va_list args;
    va_start(args, n);
    from_stack_only(args);
    for (int i = 0; i < n; ++i)
        arguments[static_cast<std::size_t>(i)] = va_arg(args, t_int);
    va_end(args);
    dsp_addv(routine, n, arguments.data());
}

#endif

// The functions with an entry here.
const CFunction entries[] = {
    {"_post", MX_APPLE_ARM64_ENTRY(post_apple)},
    {"_pd_error", MX_APPLE_ARM64_ENTRY(pd_error_apple)},
    {"_class_new", MX_APPLE_ARM64_ENTRY(class_new_apple)},
    {"_class_addmethod", MX_APPLE_ARM64_ENTRY(class_addmethod_apple)},
    {"_dsp_add", MX_APPLE_ARM64_ENTRY(dsp_add_apple)},
};

void* entry_of(std::string_view name) {
    for (const CFunction& f : entries)
        if (name == f.name) return f.address;
    return nullptr;
}

} // namespace

std::span<const CFunction> pd_apple_arm64() {
    // Names from the generated list: string literals, so zero-terminated.
    static const std::vector<CFunction> table = [] {
        std::vector<CFunction> t;
        for (std::string_view name : variadic_functions())
            t.push_back({name.data(), entry_of(name)});
        return t;
    }();
    return table;
}

} // namespace mx::pd_macho
