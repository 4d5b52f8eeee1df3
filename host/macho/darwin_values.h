// Numbers whose meaning the C library of each system defines for itself:
// open's flags and errno's values. A macOS module's code holds Darwin's
// numbers; they are translated where they cross into this system's
// functions, and back where this system's reach the module.
#pragma once

#include <optional>

namespace mx::macho {

// open()'s flags as Darwin defines them, each with its meaning here. A flag
// with no equivalent here (O_SHLOCK, O_EXLOCK, O_EVTONLY, O_SYMLINK, ...)
// is not translated: such a call is refused, not carried out with another
// meaning.
std::optional<int> open_flags_from_darwin(int darwin_flags);
std::optional<int> open_flags_to_darwin(int flags);

// errno's values. Darwin's without an equivalent here become EINVAL; this
// system's without an equivalent on Darwin become Darwin's EIO (a failure
// the module's code cannot tell apart, but a failure).
int errno_from_darwin(int darwin_value);
int errno_to_darwin(int value);

// Darwin's open flags (the same on x86-64 and arm64), for the table tests.
namespace darwin {
constexpr int o_rdonly = 0x0000, o_wronly = 0x0001, o_rdwr = 0x0002, o_nonblock = 0x0004,
              o_append = 0x0008, o_shlock = 0x0010, o_exlock = 0x0020, o_async = 0x0040,
              o_sync = 0x0080, o_nofollow = 0x0100, o_creat = 0x0200, o_trunc = 0x0400,
              o_excl = 0x0800, o_evtonly = 0x8000, o_noctty = 0x20000, o_directory = 0x100000,
              o_symlink = 0x200000, o_dsync = 0x400000, o_cloexec = 0x1000000,
              o_nofollow_any = 0x20000000, o_exec = 0x40000000;
} // namespace darwin

} // namespace mx::macho
