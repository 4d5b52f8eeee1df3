// The Linux Pd modules load in Pds as old as Debian 11's, whose libstdc++
// (GCC 10) stops at GLIBCXX_3.4.28. The compiler here (GCC 12) makes every
// allocation of a computed length call std::__throw_bad_array_new_length,
// which libstdc++ first gave in GLIBCXX_3.4.29; a module importing it fails
// to load there. The modules carry their own copy under the same symbol,
// hidden, so the calls bind inside the module. It throws what the library's
// does.
#include <new>

[[noreturn]] __attribute__((visibility("hidden"))) void
mxpd_throw_bad_array_new_length() __asm__("_ZSt28__throw_bad_array_new_lengthv");

void mxpd_throw_bad_array_new_length() {
    throw std::bad_array_new_length();
}
