// A Mach-O bundle file read into a plain record: its segments, the
// libraries it imports from, its fixup streams, its initialisers and its
// exported symbols. Reading checks every offset against the file and refuses
// what the loader does not handle, with a message that names it.
#pragma once

#include "format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mx::rt::macho {

using Bytes = std::span<const std::uint8_t>;

struct Segment {
    std::string name;
    std::uint64_t vmaddr = 0, vmsize = 0, fileoff = 0, filesize = 0;
    std::uint32_t protection = 0;        // vm_prot_* bits while it is fixed up
    bool read_only_after_fixups = false; // __DATA_CONST: writable only for the loader

    std::uint32_t final_protection() const {
        return read_only_after_fixups ? protection & ~vm_prot_write : protection;
    }
};

// A section of initialiser pointers (or 32-bit offsets from the image base).
struct InitialiserTable {
    std::uint64_t vmaddr = 0, size = 0;
    bool offsets = false;
};

struct Image {
    Bytes file; // the x86-64 slice alone
    std::vector<Segment> segments;
    std::vector<std::string> libraries; // install names, by ordinal - 1
    std::vector<InitialiserTable> initialisers;
    Bytes rebase, bind, lazy_bind, weak_bind;
    Bytes symbols, strings; // the symbol table and its string table
    std::uint64_t base = 0; // lowest mapped address
    std::uint64_t span = 0; // bytes from base to the end of the last segment
};

// The x86-64 image inside `file` (the file itself, or a universal file's
// slice). On failure returns false and says why.
bool read_image(Bytes file, Image& image, std::string& why);

// The address (relative to the file's addresses) of an exported symbol
// defined in the image, such as "_ext_main".
std::optional<std::uint64_t> exported_symbol(const Image& image, std::string_view name);

// "MaxAudioAPI" for ".../MaxAudioAPI.framework/Versions/A/MaxAudioAPI",
// "libSystem" for "/usr/lib/libSystem.B.dylib".
std::string library_short_name(std::string_view install_name);

} // namespace mx::rt::macho
