// Pd's API by name, and the C++ runtime's names.
//
// A Pd module finds Pd's functions in Pd's flat namespace. Here a module may
// import exactly the names Pd's API header declares (read from m_pd.h by
// pd_api_names.sh) and the few more that the bridge calls (pd_functions.txt:
// some of m_imp.h, and ugen_getsortno); each is taken from Pd itself, in
// this process. No other name is looked up in the process, so a module
// cannot reach any other function of Pd or of a library Pd loaded.
//
// The modules' C++ code (the bridge's strings, maps, exceptions) links the
// system's libc++ on a Mac; a module may import the names of libc++'s link
// stub (platform/macos/stubs/libc++.tbd). On x86-64 its interface is the
// same on Linux, so they are taken from Debian's libc++ (libc++1), opened
// privately. On arm64 a Mac's libc++ lays out std::string in its alternate
// way, unlike Debian's: the string functions come from apple_arm64_string.cpp
// (built with that layout), and the names that mean the same in every C++
// runtime (operator new and delete, the exception ABI, the standard
// exception classes) from this process's own. std::mutex is written here on
// both: a Mac's mutex holds Darwin's pthread_mutex_t, whose layout Linux's
// functions would misread.
#include "pd_imports.h"
#include "c_library.h"
#include "darwin_values.h"
#if defined(__aarch64__)
#include "apple_arm64_string.h"
#endif

#include <m_pd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <span>
#include <unistd.h>

namespace mx::pd_macho {
namespace {

// Pd's API: the names m_pd.h declares and the bridge's list, sorted.
constexpr std::string_view pd_api[] = {
#include "pd_api_names.inc"
};
// Each name read from m_pd.h is declared there: the compiler checks.
#include "pd_api_check.inc"

// Pd's variadic functions, as the file names them (the C library's the
// loader knows itself).
constexpr std::string_view variadic[] = {
#include "pd_api_variadic.inc"
};

// The C++ runtime's names a module may import, as the file names them.
constexpr std::string_view cxx_runtime[] = {
#include "cxx_runtime_names.inc"
};

// std::mutex as a Mac lays it out: a pthread_mutex_t, whose first word is
// Darwin's signature and whose other 56 bytes start zeroed (the static
// initialiser the compiler writes into the module). The lock is one word
// among those zeroed bytes. Pd calls modules from one thread, so the lock is
// never contended there; another thread waits its turn.
std::atomic_ref<std::uint32_t> lock_word(void* mutex) {
    return std::atomic_ref<std::uint32_t>(
        *reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(mutex) + 8));
}

void mutex_lock(void* mutex) {
    while (lock_word(mutex).exchange(1, std::memory_order_acquire) != 0)
        sched_yield();
}

void mutex_unlock(void* mutex) {
    lock_word(mutex).store(0, std::memory_order_release);
}

void mutex_destroy(void*) {}

using mx::macho::address_of;
using mx::macho::CFunction;

const CFunction written_here[] = {
    {"__ZNSt3__15mutex4lockEv", address_of(&mutex_lock)},
    {"__ZNSt3__15mutex6unlockEv", address_of(&mutex_unlock)},
    {"__ZNSt3__15mutexD1Ev", address_of(&mutex_destroy)},
};

std::string problem;

#if defined(__aarch64__)

// libstdc++ keeps this constructor inline. A module calls it only to throw
// the exception (an array too large to allocate), which cannot unwind
// through a module's code here anyway: it ends Pd, saying why.
[[noreturn]] void bad_array_new_length() {
    static const char text[] = "mxmacho: a macOS module asked for an array too large\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    std::abort();
}

void* cxx_runtime_import(std::string_view symbol) {
    if (symbol == "__ZNSt20bad_array_new_lengthC1Ev") return address_of(&bad_array_new_length);
    for (std::size_t i = 0; i < mxmacho_apple_arm64_string_count; ++i)
        if (symbol == mxmacho_apple_arm64_string[i].name)
            return mxmacho_apple_arm64_string[i].address;
    if (symbol.starts_with("__ZNSt3__1")) return nullptr; // libc++'s own, not in this process
    return dlsym(RTLD_DEFAULT, std::string(symbol.substr(1)).c_str());
}
#else
// Debian's libc++, opened once, privately: its names do not join Pd's.
void* libcxx() {
    static void* const handle = [] {
        void* h = dlopen("libc++.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* e = dlerror();
            problem = std::string("Debian's C++ runtime libc++1 cannot be opened: ") +
                      (e ? e : "unknown reason");
        }
        return h;
    }();
    return handle;
}

void* cxx_runtime_import(std::string_view symbol) {
    void* handle = libcxx();
    return handle ? dlsym(handle, std::string(symbol.substr(1)).c_str()) : nullptr;
}
#endif

// sys_open as a macOS module calls it: Darwin's open flags (O_CREAT is 0x200
// there, O_TRUNC here), translated. A flag with no equivalent here refuses
// the call rather than open the file another way. errno reaches the module
// in Darwin's numbers through its __error() (c_library.cpp).
int sys_open_from_darwin(const char* path, int darwin_flags, ...) {
    const std::optional<int> flags = mx::macho::open_flags_from_darwin(darwin_flags);
    if (!flags) {
        pd_error(nullptr,
                 "mxmacho: a macOS module's sys_open(\"%s\", 0x%x) asks for open flags that "
                 "have no equivalent here: refused",
                 path ? path : "(null)", static_cast<unsigned>(darwin_flags));
        errno = EINVAL;
        return -1;
    }
    int mode = 0;
    if (*flags & O_CREAT) {
        va_list rest;
        va_start(rest, darwin_flags);
        mode = va_arg(rest, int); // a mode_t, promoted; its bits mean the same here
        va_end(rest);
    }
    return sys_open(path, *flags, mode);
}

// Pd's functions that hand a module a C library FILE: a macOS module's code
// reads Darwin's FILE, which is laid out unlike this system's.
constexpr std::string_view hands_out_file[] = {"sys_fopen", "sys_fclose"};

bool listed(std::span<const std::string_view> names, std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

} // namespace

void* pd_import(std::string_view symbol) {
    if (!symbol.starts_with('_')) return nullptr; // C names carry one underscore
    const std::string c_name(symbol.substr(1));
    if (c_name == "sys_open") return address_of(&sys_open_from_darwin);
    if (listed(hands_out_file, c_name)) return nullptr;
    if (listed(pd_api, c_name)) return dlsym(RTLD_DEFAULT, c_name.c_str());
    if (!listed(cxx_runtime, symbol)) return nullptr;
    for (const CFunction& w : written_here)
        if (symbol == w.name) return w.address;
    return cxx_runtime_import(symbol);
}

std::string platform_layout_problem(const std::string& why) {
    for (std::string_view name : hands_out_file)
        if (why.find("_" + std::string(name) + " ") != std::string::npos)
            return "sys_fopen and sys_fclose hand a module a C library FILE, which macOS lays out "
                   "unlike Linux";
    return "";
}

const std::string& cxx_runtime_problem() {
    return problem;
}

std::span<const std::string_view> variadic_functions() {
    return variadic;
}

} // namespace mx::pd_macho
