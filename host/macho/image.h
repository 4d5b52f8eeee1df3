// A Mach-O bundle file read into a plain record: its segments, the
// libraries it imports from, its fixup streams, its initialisers, its symbols
// and the pointer slots its indirect symbol table names. Reading checks every
// offset against the file and refuses what the loader does not handle, with a
// message that names it.
#pragma once

#include "cursor.h"
#include "format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::macho {

// The architecture whose slice this process can run.
#if defined(__aarch64__)
constexpr std::uint32_t host_cpu_type = cpu_type_arm64;
#else
constexpr std::uint32_t host_cpu_type = cpu_type_x86_64;
#endif

struct Segment {
    std::string name;
    std::uint64_t vmaddr = 0, vmsize = 0, fileoff = 0, filesize = 0;
    std::uint32_t protection = 0;        // vm_prot_* bits while it is fixed up
    bool read_only_after_fixups = false; // __DATA_CONST: writable only for the loader
    // False for a segment with no access and no contents (__PAGEZERO): it
    // keeps its number (fixups count segments as the file lists them) but
    // takes no place in memory.
    bool mapped = true;

    std::uint32_t final_protection() const {
        return read_only_after_fixups ? protection & ~vm_prot_write : protection;
    }
};

// A section of initialiser pointers (or 32-bit offsets from the image base).
struct InitialiserTable {
    std::uint64_t vmaddr = 0, size = 0;
    bool offsets = false;
};

struct Symbol {
    std::string_view name; // inside the file's string table
    std::uint8_t type = 0; // n_type
    std::uint64_t value = 0;
};

// A pointer the bundle's code calls or reads an import through (a GOT or lazy
// pointer slot), as the indirect symbol table names it.
struct ImportSlot {
    std::uint64_t vmaddr = 0;
    std::string_view symbol;
};

struct Image {
    std::uint32_t cputype = 0;          // of the slice read (cpu_type_*)
    Bytes file;                         // the slice for this machine alone
    std::vector<Segment> segments;      // in the file's order: the index is its segment number
    std::vector<std::string> libraries; // install names, by ordinal - 1
    std::vector<InitialiserTable> initialisers;
    Bytes rebase, bind, lazy_bind, weak_bind;
    std::vector<Symbol> symbols;
    std::vector<ImportSlot> import_slots;
    std::uint64_t base = 0; // lowest mapped address
    std::uint64_t span = 0; // bytes from base to the end of the last mapped segment
};

// The image for this machine inside `file` (the file itself, or a universal
// file's slice). On failure returns false and says why.
bool read_image(Bytes file, Image& image, std::string& why);

// The address (relative to the file's addresses) of an exported symbol
// defined in the image, such as "_ext_main".
std::optional<std::uint64_t> exported_symbol(const Image& image, std::string_view name);

// True for a symbol the image imports (undefined and external).
bool is_import(const Symbol& symbol);

// "MaxAudioAPI" for ".../MaxAudioAPI.framework/Versions/A/MaxAudioAPI",
// "libSystem" for "/usr/lib/libSystem.B.dylib".
std::string library_short_name(std::string_view install_name);

const char* architecture_name(std::uint32_t cputype);

} // namespace mx::macho
