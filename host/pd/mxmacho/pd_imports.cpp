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
// system's libc++ on a Mac. Its x86-64 interface is the same on Linux, so
// the names of libc++'s link stub (platform/macos/stubs/libc++.tbd) are
// taken from Debian's libc++ (libc++1), opened privately. Not on arm64: a
// Mac's libc++ lays out std::string there unlike Debian's (its "alternate"
// layout), so none is provided and an arm64 slice importing one is refused.
// std::mutex is the exception on x86-64:
// a Mac's mutex holds Darwin's pthread_mutex_t, whose layout Linux's
// functions would misread, so its three functions are written here on the
// module's own bytes.
#include "pd_imports.h"

#include <m_pd.h>

#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <sched.h>
#include <span>

namespace mx::pd_macho {
namespace {

// Pd's API: the names m_pd.h declares and the bridge's list, sorted.
constexpr std::string_view pd_api[] = {
#include "pd_api_names.inc"
};
// Each name read from m_pd.h is declared there: the compiler checks.
#include "pd_api_check.inc"

// Pd's variadic functions and the C library's, as the file names them.
constexpr std::string_view variadic[] = {
#include "pd_api_variadic.inc"
    "_snprintf", "_sprintf", "_vsnprintf"};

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

template <class F> void* address_of(F* f) {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(f));
}

struct Written {
    std::string_view name;
    void* address;
};
const Written written_here[] = {
    {"__ZNSt3__15mutex4lockEv", address_of(&mutex_lock)},
    {"__ZNSt3__15mutex6unlockEv", address_of(&mutex_unlock)},
    {"__ZNSt3__15mutexD1Ev", address_of(&mutex_destroy)},
};

std::string problem;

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

bool listed(std::span<const std::string_view> names, std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

} // namespace

void* pd_import(std::string_view symbol) {
    if (!symbol.starts_with('_')) return nullptr; // C names carry one underscore
    const std::string c_name(symbol.substr(1));
    if (listed(pd_api, c_name)) return dlsym(RTLD_DEFAULT, c_name.c_str());
    if (!listed(cxx_runtime, symbol)) return nullptr;
#if defined(__aarch64__)
    problem = "a Mac's C++ runtime lays out std::string on arm64 unlike Debian's";
    return nullptr;
#endif
    for (const Written& w : written_here)
        if (w.name == symbol) return w.address;
    void* handle = libcxx();
    return handle ? dlsym(handle, c_name.c_str()) : nullptr;
}

const std::string& cxx_runtime_problem() {
    return problem;
}

std::span<const std::string_view> differ_on_arm64() {
    return variadic;
}

} // namespace mx::pd_macho
