// The C++ runtime's std::string functions as a Mac's libc++ has them on
// arm64, for the macOS modules' arm64 slices. There libc++ lays out
// std::string in its "alternate" way (the characters first), unlike on
// Linux, so Debian's library cannot serve: this file is compiled apart, by
// clang with libc++'s own headers set to that layout and with their template
// code instantiated here (mxmacho/CMakeLists.txt), and offers each function
// under the name a module imports. to_string and __next_prime are functions
// of the library itself, not of its headers: they are written here.
#include "apple_arm64_string.h"

#include <cstddef>
#include <cstdio>
#include <new>
#include <string>

#if !defined(_LIBCPP_ABI_ALTERNATE_STRING_LAYOUT) || !defined(__aarch64__)
#error "apple_arm64_string.cpp is built for arm64 with libc++'s alternate string layout"
#endif

namespace {

// Member functions as plain functions with `this` first, as they are called;
// constructors return `this` in Apple's arm64 convention.
std::string& append(std::string& s, const char* text) {
    return s.append(text);
}
std::string& append_n(std::string& s, const char* text, std::size_t n) {
    return s.append(text, n);
}
std::string& assign(std::string& s, const char* text) {
    return s.assign(text);
}
std::string& insert(std::string& s, std::size_t at, const char* text) {
    return s.insert(at, text);
}
std::string* copy(std::string* s, const std::string& from) {
    return new (s) std::string(from);
}
std::string concatenate(const char* left, const std::string& right) {
    return left + right;
}

template <class Number> std::string decimal(const char* format, Number n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return std::string(text);
}
std::string to_string_int(int n) {
    return decimal("%d", n);
}
std::string to_string_long(long n) {
    return decimal("%ld", n);
}
std::string to_string_unsigned_long(unsigned long n) {
    return decimal("%lu", n);
}

// The smallest prime at least n (the bucket counts of unordered containers).
std::size_t next_prime(std::size_t n) {
    if (n <= 2) return 2;
    for (std::size_t p = n | 1;; p += 2) {
        bool prime = true;
        for (std::size_t d = 3; d <= p / d; d += 2)
            if (p % d == 0) {
                prime = false;
                break;
            }
        if (prime) return p;
    }
}

template <class F> void* address_of(F* f) {
    return reinterpret_cast<void*>(reinterpret_cast<std::size_t>(f));
}

} // namespace

extern "C" {
const MxmachoEntry mxmacho_apple_arm64_string[] = {
    {"__ZNSt3__112basic_stringIcNS_11char_traitsIcEENS_9allocatorIcEEE6appendEPKc",
     address_of(&append)},
    {"__ZNSt3__112basic_stringIcNS_11char_traitsIcEENS_9allocatorIcEEE6appendEPKcm",
     address_of(&append_n)},
    {"__ZNSt3__112basic_stringIcNS_11char_traitsIcEENS_9allocatorIcEEE6assignEPKc",
     address_of(&assign)},
    {"__ZNSt3__112basic_stringIcNS_11char_traitsIcEENS_9allocatorIcEEE6insertEmPKc",
     address_of(&insert)},
    {"__ZNSt3__112basic_stringIcNS_11char_traitsIcEENS_9allocatorIcEEEC1ERKS5_", address_of(&copy)},
    {"__ZNSt3__1plIcNS_11char_traitsIcEENS_9allocatorIcEEEENS_12basic_stringIT_T0_T1_EEPKS6_RKS9_",
     address_of(&concatenate)},
    {"__ZNSt3__19to_stringEi", address_of(&to_string_int)},
    {"__ZNSt3__19to_stringEl", address_of(&to_string_long)},
    {"__ZNSt3__19to_stringEm", address_of(&to_string_unsigned_long)},
    {"__ZNSt3__112__next_primeEm", address_of(&next_prime)},
};
const std::size_t mxmacho_apple_arm64_string_count =
    sizeof mxmacho_apple_arm64_string / sizeof mxmacho_apple_arm64_string[0];
}
