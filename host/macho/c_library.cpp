// The allow-list of Darwin C library functions. Only functions whose
// arguments and results mean the same on both systems are here; nothing that
// passes a structure laid out differently (FILE, struct stat, pthread types,
// the ctype tables).
#include "c_library.h"
#include "darwin_values.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <strings.h>
#include <sys/random.h>
#include <unistd.h>
#include <unwind.h>

namespace mx::macho {
namespace {

// Read by bundles through their GOT, as Darwin's data symbol of that name.
std::uintptr_t stack_guard = 0;

[[noreturn]] void fail(const char* text) {
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    std::abort();
}

void stack_chk_fail() {
    fail("mx host: stack smashing detected in a macOS bundle's code\n");
}

// Every import is bound at load, so a bundle's lazy-binding stubs never reach
// the binder.
void stub_binder() {
    fail("mx host: a macOS bundle called dyld_stub_binder, though its imports are bound\n");
}

// Fills `length` bytes with the 16-byte pattern, repeated, the last copy cut short.
void memset_pattern16(void* destination, const void* pattern, std::size_t length) {
    auto* out = static_cast<unsigned char*>(destination);
    while (length >= 16) {
        std::memcpy(out, pattern, 16);
        out += 16;
        length -= 16;
    }
    std::memcpy(out, pattern, length);
}

// A module's errno (Darwin's __error()) is its own, in Darwin's numbers:
// what this system's functions set since the module last looked is
// translated into it, and this system's errno is cleared to tell the next
// change apart. The module's own writes stay in its copy (it sets 0 before
// a call and reads it after, as C code does).
int* error_location() {
    thread_local int darwin_errno = 0;
    if (errno != 0) {
        darwin_errno = errno_to_darwin(errno);
        errno = 0;
    }
    return &darwin_errno;
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);
using UnaryF = float (*)(float);
using BinaryF = float (*)(float, float);

} // namespace

std::span<const CFunction> c_library() {
    static const CFunction functions[] = {
        // Written here, or under another name.
        {"___stack_chk_guard", &stack_guard},
        {"___stack_chk_fail", address_of(&stack_chk_fail)},
        {"dyld_stub_binder", address_of(&stub_binder)},
        {"_memset_pattern16", address_of(&memset_pattern16)},
        {"___bzero", address_of(&::bzero)},
        {"___error", address_of(&error_location)},
        // The same functions.
        {"_bzero", address_of(&::bzero)}, // arm64 code calls it where x86-64 calls ___bzero
        {"_abort", address_of(&std::abort)},
        {"_malloc", address_of(&std::malloc)},
        {"_free", address_of(&std::free)},
        {"_rand", address_of(&std::rand)},
        {"_srand", address_of(&std::srand)},
        {"_memcmp", address_of(&std::memcmp)},
        {"_memcpy", address_of(&std::memcpy)},
        {"_memmove", address_of(&std::memmove)},
        {"_memset", address_of(&std::memset)},
        {"_strlen", address_of(&std::strlen)},
        {"_strcmp", address_of(&std::strcmp)},
        {"_strrchr", address_of(static_cast<const char* (*)(const char*, int)>(&std::strrchr))},
        {"_calloc", address_of(&std::calloc)},
        // What C++ code compiled for the system adds on its own: static
        // destructors, and the resumption of an exception's unwinding.
        {"___cxa_atexit", address_of(&__cxxabiv1::__cxa_atexit)},
        {"__Unwind_Resume", address_of(&::_Unwind_Resume)},
        {"_snprintf", address_of(&std::snprintf)},
        {"_sprintf", address_of(&std::sprintf)},
        {"_vsnprintf", address_of(&std::vsnprintf)},
        {"_fmod", address_of(static_cast<Binary>(&::fmod))},
        {"_fmodf", address_of(static_cast<BinaryF>(&::fmodf))},
        {"_pow", address_of(static_cast<Binary>(&::pow))},
        {"_powf", address_of(static_cast<BinaryF>(&::powf))},
        {"_atan2", address_of(static_cast<Binary>(&::atan2))},
        {"_sin", address_of(static_cast<Unary>(&::sin))},
        {"_sinf", address_of(static_cast<UnaryF>(&::sinf))},
        {"_cos", address_of(static_cast<Unary>(&::cos))},
        {"_cosf", address_of(static_cast<UnaryF>(&::cosf))},
        {"_tan", address_of(static_cast<Unary>(&::tan))},
        {"_tanh", address_of(static_cast<Unary>(&::tanh))},
        {"_exp", address_of(static_cast<Unary>(&::exp))},
        {"_expf", address_of(static_cast<UnaryF>(&::expf))},
        {"_log", address_of(static_cast<Unary>(&::log))},
        {"_logf", address_of(static_cast<UnaryF>(&::logf))},
        {"_log10", address_of(static_cast<Unary>(&::log10))},
        {"_sqrt", address_of(static_cast<Unary>(&::sqrt))},
        {"_floor", address_of(static_cast<Unary>(&::floor))},
        {"_ceil", address_of(static_cast<Unary>(&::ceil))},
    };
    return functions;
}

void prepare_stack_guard() {
    static const bool prepared = [] {
        std::uintptr_t value = 0;
        if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
            value = reinterpret_cast<std::uintptr_t>(&value) ^ 0x5a17c0de5a17c0deu;
        value &= ~std::uintptr_t{0xff}; // a zero byte stops string overruns reading it
        stack_guard = value;
        return true;
    }();
    (void)prepared;
}

} // namespace mx::macho
