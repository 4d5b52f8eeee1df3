// Reading a Mach-O bundle's headers and load commands. The file comes from
// outside: every read goes through a checked cursor (cursor.h), and every
// count is bounded by the bytes present before anything is sized by it.
#include "image.h"
#include "format.h"
#include "shown.h"

#include <algorithm>
#include <bit>

namespace mx::macho {
namespace {

// Universal headers are big-endian: the bytes are swapped only on a little-endian host and
// returned unchanged otherwise. The argument width picks the overload, so narrow records are
// swapped as 32-bit values before being widened.
std::uint32_t from_big_endian(std::uint32_t v) {
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

std::uint64_t from_big_endian(std::uint64_t v) {
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

// Segment and section names fill 16 bytes and need not end in a zero; strnlen stops at 16, so a
// full 16-character name is kept whole and nothing reads past the array.
std::string fixed_name(const char (&name)[16]) {
    return std::string(name, strnlen(name, sizeof name));
}

// A universal file names a handful of architectures; a count beyond this is
// a damaged header, refused before the list is read.
constexpr std::uint32_t most_slices = 16;

// One universal record in host byte order; offset and size are widened to 64 bits for both
// layouts, so the checks below treat both alike.
struct Slice {
    std::uint32_t cputype = 0, subtype = 0;
    std::uint64_t offset = 0, size = 0;
};

// arm64e code signs its pointers (pointer authentication) with keys and
// fixups this loader does not provide.
bool is_arm64e(std::uint32_t cputype, std::uint32_t subtype) {
    return cputype == cpu_type_arm64 && (subtype & ~cpu_subtype_mask) == cpu_subtype_arm64e;
}

// Used only to build messages, so arm64e slices are named distinctly from arm64.
const char* slice_name(std::uint32_t cputype, std::uint32_t subtype) {
    return is_arm64e(cputype, subtype) ? "arm64e" : architecture_name(cputype);
}

// The universal header's records, each checked to lie inside the file and
// after the header; false with the reason otherwise.
bool read_fat_records(Bytes file, std::uint32_t magic, std::vector<Slice>& slices,
                      std::string& why) {
    // The record count sits at offset 4, right after the magic.
    Cursor c = cursor_at(file, 4);
    std::uint32_t count = 0;
    if (!read(c, count)) {
        why = "universal file is cut short in its header";
        return false;
    }
    count = from_big_endian(count);
    if (count > most_slices) {
        why = "universal file's header lists " + std::to_string(count) +
              " architectures (more than " + std::to_string(most_slices) + "): it is damaged";
        return false;
    }
    // A wide record is cputype, subtype, 64-bit offset, 64-bit size, align and reserved (32
    // bytes); a narrow one is five 32-bit words (20 bytes). align and reserved are read only to
    // move the cursor along.
    const bool wide = magic == fat_magic_64;
    for (std::uint32_t i = 0; i < count; ++i) {
        Slice s;
        std::uint32_t align = 0;
        bool read_all = read(c, s.cputype) && read(c, s.subtype);
        if (wide) {
            std::uint32_t reserved = 0;
            read_all = read_all && read(c, s.offset) && read(c, s.size) && read(c, align) &&
                       read(c, reserved);
            s.offset = from_big_endian(s.offset);
            s.size = from_big_endian(s.size);
        } else {
            std::uint32_t offset = 0, size = 0;
            read_all = read_all && read(c, offset) && read(c, size) && read(c, align);
            s.offset = from_big_endian(offset);
            s.size = from_big_endian(size);
        }
        if (!read_all) {
            why = "universal file is cut short in its architecture list";
            return false;
        }
        s.cputype = from_big_endian(s.cputype);
        s.subtype = from_big_endian(s.subtype);
        slices.push_back(s);
    }
    // After the loop c.at is the end of the record list, so each slice must start at or after it;
    // take returning fewer bytes than s.size shows that the range runs past the end of the file.
    for (const Slice& s : slices) {
        Cursor range = cursor_at(file, s.offset);
        if (s.offset < c.at || take(range, s.size).size() != s.size) {
            why = std::string("universal file's ") + architecture_name(s.cputype) +
                  " slice lies outside the file or over its header";
            return false;
        }
    }
    // Sorting a copy keeps the original record order for select_slice. For adjacent slices, later
    // offset minus earlier offset cannot underflow, and comparing that gap with the earlier size
    // avoids an offset + size that could wrap. Example: offsets 4096 and 8192 with an earlier size
    // of 5000 give a gap of 4096, which is less than 5000, so the slices overlap.
    std::vector<Slice> by_offset = slices;
    std::sort(by_offset.begin(), by_offset.end(),
              [](const Slice& a, const Slice& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < by_offset.size(); ++i)
        if (by_offset[i].offset - by_offset[i - 1].offset < by_offset[i - 1].size) {
            why = "universal file's slices overlap";
            return false;
        }
    return true;
}

// The slice for this machine of a universal file; other files are returned whole.
bool select_slice(Bytes file, Bytes& slice, std::string& why) {
    Cursor c = cursor_at(file, 0);
    std::uint32_t magic = 0;
    if (!read(c, magic)) {
        why = "not a Mach-O file (too short)";
        return false;
    }
    // Converting from big-endian makes both universal magics compare in the file's byte order; a
    // thin little-endian Mach-O matches neither and is passed whole to read_header.
    magic = from_big_endian(magic);
    if (magic != fat_magic && magic != fat_magic_64) {
        slice = file;
        return true;
    }
    std::vector<Slice> slices;
    if (!read_fat_records(file, magic, slices, why)) return false;
    std::string found;
    // The first record for host_cpu_type that is not arm64e wins. The others are only gathered for
    // the message, for example "(it holds arm64e, x86-64)".
    for (const Slice& s : slices) {
        if (s.cputype == host_cpu_type && !is_arm64e(s.cputype, s.subtype)) {
            Cursor at = cursor_at(file, s.offset);
            slice = take(at, s.size);
            return true;
        }
        found += std::string(found.empty() ? "" : ", ") + slice_name(s.cputype, s.subtype);
    }
    why = std::string("universal file has no ") + architecture_name(host_cpu_type) +
          " code (it holds " + (found.empty() ? "nothing" : found) + ")";
    return false;
}

bool read_header(Bytes slice, MachHeader64& header, std::string& why) {
    Cursor c = cursor_at(slice, 0);
    std::uint32_t magic = 0, cputype = 0;
    // A 32-bit header is recognised only to name its architecture in the refusal; otherwise the
    // cursor is reset and the full 64-bit header is read from the start.
    if (read(c, magic) && magic == mh_magic_32 && read(c, cputype)) {
        why = std::string("built for ") + architecture_name(cputype) + ", not " +
              architecture_name(host_cpu_type);
        return false;
    }
    c = cursor_at(slice, 0);
    if (!read(c, header) || header.magic != mh_magic_64) {
        why = "not a Mach-O file";
        return false;
    }
    // This repeats the CPU check because a thin file passes through select_slice unchecked.
    if (header.cputype != host_cpu_type || is_arm64e(header.cputype, header.cpusubtype)) {
        why = std::string("built for ") + slice_name(header.cputype, header.cpusubtype) + ", not " +
              architecture_name(host_cpu_type);
        return false;
    }
    if (header.filetype != mh_bundle) {
        why = "not a bundle (Mach-O file type " + std::to_string(header.filetype) + ")";
        return false;
    }
    if (header.flags & mh_has_tlv_descriptors) {
        why = "uses thread-local storage, which this loader does not support";
        return false;
    }
    return true;
}

// A section of pointers that the indirect symbol table describes, slot by slot.
struct PointerSection {
    // vmaddr and size are addresses in the file's own address space; each slot is 8 bytes, so a
    // section holds size / 8 slots.
    std::uint64_t vmaddr = 0, size = 0;
    std::uint32_t first_entry = 0; // its first slot's entry in the indirect symbol table
};

// What the commands point at, read once they all are.
struct Tables {
    // Slices of the file recorded by the commands; they stay empty when the command is absent, and
    // read_symbols then finds zero symbols.
    Bytes symbols, strings, indirect;
    std::vector<PointerSection> pointer_sections;
};

// True when [start, start + size) lies within [outer_start, outer_start + outer_size), computed
// with differences so that no sum can wrap. Example: outer 0x1000 and 0x2000, start 0x2800: 0x1800
// ≤ 0x2000 and 0x800 remain, so size 0x800 fits and 0x801 does not.
bool inside(std::uint64_t start, std::uint64_t size, std::uint64_t outer_start,
            std::uint64_t outer_size) {
    return start >= outer_start && start - outer_start <= outer_size &&
           outer_size - (start - outer_start) >= size;
}

bool read_sections(Cursor& c, const SegmentCommand64& command, const Segment& segment, Image& image,
                   Tables& tables, std::string& why) {
    // Bounding nsects by the bytes left in the command refuses a huge count before any record is
    // read.
    if (command.nsects > remaining(c) / sizeof(Section64)) {
        why = "segment " + shown(segment.name) + " lists more sections than its command holds";
        return false;
    }
    if (command.nsects != 0 && !segment.mapped) {
        why =
            "segment " + shown(segment.name) + " has no access and no contents but holds sections";
        return false;
    }
    for (std::uint32_t i = 0; i < command.nsects; ++i) {
        Section64 section{};
        if (!read(c, section)) {
            why = "segment " + shown(segment.name) + "'s sections are cut short";
            return false;
        }
        const std::uint32_t type = section.flags & section_type_mask;
        if (type >= s_thread_local_regular && type <= s_thread_local_init_function_pointers) {
            why = "uses thread-local storage (section " + shown(fixed_name(section.sectname)) +
                  "), which this loader does not support";
            return false;
        }
        const bool initialisers = type == s_mod_init_func_pointers || type == s_init_func_offsets;
        const bool pointers = type == s_non_lazy_symbol_pointers ||
                              type == s_lazy_symbol_pointers ||
                              type == s_lazy_dylib_symbol_pointers;
        // Only sections that later code reads by address are bounded by the segment's address
        // range; other sections are not checked.
        if ((initialisers || pointers) &&
            !inside(section.addr, section.size, command.vmaddr, command.vmsize)) {
            why = "section " + shown(fixed_name(section.sectname)) + " lies outside its segment";
            return false;
        }
        if (initialisers)
            image.initialisers.push_back({section.addr, section.size, type == s_init_func_offsets});
        if (pointers)
            tables.pointer_sections.push_back({section.addr, section.size, section.reserved1});
    }
    return true;
}

bool read_segment(Bytes slice, Bytes command_bytes, Image& image, Tables& tables,
                  std::string& why) {
    // c is left just past the command struct, where read_sections expects the section records.
    Cursor c = cursor_at(command_bytes, 0);
    SegmentCommand64 command{};
    if (!read(c, command)) {
        why = "segment command is cut short";
        return false;
    }
    Segment segment;
    segment.name = fixed_name(command.segname);
    segment.vmaddr = command.vmaddr;
    segment.vmsize = command.vmsize;
    segment.fileoff = command.fileoff;
    segment.filesize = command.filesize;
    segment.protection = command.initprot;
    segment.read_only_after_fixups = (command.flags & sg_read_only) != 0;
    // A segment counts as mapped unless its maximum protection, initial protection and file size
    // are all zero.
    segment.mapped = !(command.maxprot == 0 && command.initprot == 0 && command.filesize == 0);
    if (segment.mapped) {
        Cursor contents = cursor_at(slice, command.fileoff);
        // The file bytes of a mapped segment must fit within its vmsize and within the slice, and
        // vmaddr + vmsize must not wrap. Unmapped segments skip these checks because read_image
        // leaves them out of base and span.
        if (command.filesize > command.vmsize ||
            take(contents, command.filesize).size() != command.filesize ||
            command.vmaddr + command.vmsize < command.vmaddr) {
            why = "segment " + shown(segment.name) + " lies outside the file";
            return false;
        }
    }
    if (!read_sections(c, command, segment, image, tables, why)) return false;
    // Segments are appended in command order, after their sections pass, so index i is the file's
    // own numbering of segments that fixups name.
    image.segments.push_back(std::move(segment));
    return true;
}

// The bytes [offset, offset + size) of the slice, or false.
bool range_of(Bytes slice, std::uint64_t offset, std::uint64_t size, Bytes& out) {
    // out is assigned even on failure; only ok(c) decides the result.
    Cursor c = cursor_at(slice, offset);
    out = take(c, size);
    return ok(c);
}

bool read_library(Bytes command, Image& image, std::string& why) {
    Cursor c = cursor_at(command, 0);
    DylibCommand d{};
    if (!read(c, d) || d.name_offset < sizeof d) {
        why = "a library command is cut short";
        return false;
    }
    // The name is read from the command's own bytes, so a name with no zero byte before the end of
    // the command fails. Libraries are kept in command order.
    Cursor name_at = cursor_at(command, d.name_offset);
    const std::string_view name = read_c_string(name_at);
    if (!ok(name_at)) {
        why = std::string("a library command's name ") + fault_text(name_at.fault);
        return false;
    }
    image.libraries.emplace_back(name);
    return true;
}

bool read_commands(Bytes slice, const MachHeader64& header, Image& image, Tables& tables,
                   std::string& why) {
    // The commands start right after the 64-bit header, and all sizeofcmds bytes must be present.
    Cursor all = cursor_at(slice, sizeof(MachHeader64));
    const Bytes commands = take(all, header.sizeofcmds);
    if (!ok(all)) {
        why = "load commands run past the end of the file";
        return false;
    }
    // at is the next command's offset within commands. Because cmdsize is at least 8, each pass
    // moves forward, and a 64-bit at cannot wrap from adding 32-bit sizes.
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < header.ncmds; ++i) {
        Cursor c = cursor_at(commands, at);
        LoadCommand lc{};
        if (!read(c, lc) || lc.cmdsize < sizeof lc) {
            why = "load command " + std::to_string(i) + " of " + std::to_string(header.ncmds) +
                  " is cut short or has a size below 8 bytes";
            return false;
        }
        // The cursor is reset so the taken bytes include the command's own 8-byte prefix.
        c = cursor_at(commands, at);
        const Bytes command = take(c, lc.cmdsize);
        if (!ok(c)) {
            why = "load command " + std::to_string(i) + " runs past the end of the load commands";
            return false;
        }
        at += lc.cmdsize;
        Cursor fields = cursor_at(command, 0);
        bool fits = true; // a command too short for its fields
        // fits records whether the case's fixed struct could be read; a command that is too short
        // is reported after the switch, with its index.
        switch (lc.cmd) {
        case lc_segment_64:
            if (!read_segment(slice, command, image, tables, why)) return false;
            break;
        case lc_segment:
            why = "holds a 32-bit segment";
            return false;
        case lc_load_dylib:
        case lc_load_weak_dylib:
        case lc_reexport_dylib:
        case lc_lazy_load_dylib:
        case lc_load_upward_dylib:
            if (!read_library(command, image, why)) return false;
            break;
        case lc_dyld_info:
        case lc_dyld_info_only: {
            DyldInfoCommand d{};
            fits = read(fields, d);
            // The ranges are checked in order and the first failure stops; a second dyld-info
            // command overwrites the ranges of the first.
            if (fits && !(range_of(slice, d.rebase_off, d.rebase_size, image.rebase) &&
                          range_of(slice, d.bind_off, d.bind_size, image.bind) &&
                          range_of(slice, d.weak_bind_off, d.weak_bind_size, image.weak_bind) &&
                          range_of(slice, d.lazy_bind_off, d.lazy_bind_size, image.lazy_bind))) {
                why = "fixup information lies outside the file";
                return false;
            }
            break;
        }
        case lc_symtab: {
            SymtabCommand s{};
            fits = read(fields, s);
            // nsyms is widened to 64 bits before multiplying by the 16-byte entry size, so a large
            // count cannot wrap into a small range.
            if (fits && !(range_of(slice, s.symoff, std::uint64_t{s.nsyms} * sizeof(Nlist64),
                                   tables.symbols) &&
                          range_of(slice, s.stroff, s.strsize, tables.strings))) {
                why = "symbol table lies outside the file";
                return false;
            }
            break;
        }
        case lc_dysymtab: {
            DysymtabCommand d{};
            fits = read(fields, d);
            if (fits && (d.nextrel != 0 || d.nlocrel != 0)) {
                why = "has classic relocations (text relocations), which this loader does not "
                      "support";
                return false;
            }
            // Four bytes per entry, widened the same way.
            if (fits && !range_of(slice, d.indirectsymoff, std::uint64_t{d.nindirectsyms} * 4,
                                  tables.indirect)) {
                why = "indirect symbol table lies outside the file";
                return false;
            }
            break;
        }
        case lc_dyld_chained_fixups:
            why = "uses chained fixups, which this loader does not support";
            return false;
        default:
            break; // UUID, versions, function starts and such: nothing to do
        }
        if (!fits) {
            why = "load command " + std::to_string(i) + " is too short for its fields";
            return false;
        }
    }
    return true;
}

// Decodes the symbol table. Names are found in one pass over the string table
// (symbols visited from the highest name offset down), so that many symbols
// pointing into one long name cost no more than the table's size.
bool read_symbols(const Tables& tables, Image& image, std::string& why) {
    // The symbol range was sized as nsyms × 16, so count is exact; with no symtab command, count
    // is zero and the loops do nothing.
    const std::size_t count = tables.symbols.size() / sizeof(Nlist64);
    Cursor c = cursor_at(tables.symbols, 0);
    std::vector<Nlist64> entries(count);
    for (Nlist64& n : entries)
        if (!read(c, n)) {
            why = "symbol table is cut short";
            return false;
        }
    // Indices sorted by name offset, highest first, so the loop walks backwards through the string
    // table.
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return entries[a].n_strx > entries[b].n_strx;
    });
    const Bytes& strings = tables.strings;
    std::uint64_t searched_from = strings.size(); // bytes from here on are searched
    std::uint64_t zero = strings.size();          // the first zero byte at or after it, or the end
    image.symbols.resize(count);
    for (std::uint32_t i : order) {
        const std::uint64_t strx = entries[i].n_strx;
        if (strx >= strings.size()) {
            why = "symbol " + std::to_string(i) + "'s name lies outside the string table";
            return false;
        }
        // Only bytes [strx, searched_from) are scanned, through the prefix ending at
        // searched_from. If no zero is found there, the earlier zero is also the first one after
        // strx. Example: "ab\0cd\0" (6 bytes), offsets 4, 3, 0: 4 finds zero 5, so "d"; 3 scans
        // one byte and keeps 5, so "cd"; 0 finds zero 2, so "ab". An equal offset skips the scan.
        if (strx < searched_from) {
            Cursor name_at =
                cursor_at(strings.first(static_cast<std::size_t>(searched_from)), strx);
            const std::string_view found = read_c_string(name_at);
            if (ok(name_at)) zero = strx + found.size();
            searched_from = strx;
        }
        // zero can still equal the table size only if no zero byte was found at or after strx.
        if (zero == strings.size()) {
            why = "symbol " + std::to_string(i) + "'s name has no terminating zero byte";
            return false;
        }
        // The name views the file's bytes directly; image.file must outlive image.symbols.
        image.symbols[i] = {{reinterpret_cast<const char*>(strings.data()) + strx,
                             static_cast<std::size_t>(zero - strx)},
                            entries[i].n_type,
                            entries[i].n_value};
    }
    return true;
}

// Entries carrying either flag are not symbol indices and are skipped.
constexpr std::uint32_t indirect_symbol_local = 0x80000000;
constexpr std::uint32_t indirect_symbol_abs = 0x40000000;

// The import slots of the pointer sections. A well-formed file gives each
// slot its own entry, so the slots together are no more than the entries.
bool read_import_slots(const Tables& tables, Image& image, std::string& why) {
    const std::uint64_t entries = tables.indirect.size() / 4;
    std::uint64_t slots = 0;
    // The total slot count is checked against the entries before any slot is decoded, which bounds
    // the work by the table's size. Example: 4 entries with sections of 16 and 24 bytes give 2 + 3
    // = 5 slots, which is refused.
    for (const PointerSection& p : tables.pointer_sections) {
        slots += p.size / 8;
        if (slots > entries) {
            why = "its pointer sections hold more slots than the indirect symbol table has entries";
            return false;
        }
    }
    for (const PointerSection& p : tables.pointer_sections) {
        // Each section starts at its own first_entry; an entry past the end of the table makes
        // read fail and is reported.
        Cursor c = cursor_at(tables.indirect, std::uint64_t{p.first_entry} * 4);
        for (std::uint64_t i = 0; i < p.size / 8; ++i) {
            std::uint32_t entry = 0;
            if (!read(c, entry)) {
                why = "a pointer section's entries run past the indirect symbol table";
                return false;
            }
            if (entry & (indirect_symbol_local | indirect_symbol_abs)) continue;
            if (entry >= image.symbols.size()) {
                why = "the indirect symbol table names symbol " + std::to_string(entry) +
                      ", which does not exist";
                return false;
            }
            // A slot of the bundle's own symbol is rebased, not bound.
            if (is_import(image.symbols[entry]))
                image.import_slots.push_back({p.vmaddr + i * 8, image.symbols[entry].name});
        }
    }
    return true;
}

} // namespace

// Compares the whole cputype and ignores the subtype, so arm64e shows here as arm64; slice_name
// covers that case.
const char* architecture_name(std::uint32_t cputype) {
    switch (cputype) {
    case cpu_type_x86_64:
        return "x86-64";
    case cpu_type_x86:
        return "i386";
    case cpu_type_arm64:
        return "arm64";
    case cpu_type_arm64_32:
        return "arm64_32";
    case cpu_type_arm:
        return "arm";
    case cpu_type_powerpc:
        return "ppc";
    case cpu_type_powerpc64:
        return "ppc64";
    default:
        return "an unknown architecture";
    }
}

bool read_image(Bytes file, Image& image, std::string& why) {
    // The reset keeps an earlier call's contents from mixing in; after a failure, image may hold a
    // partial result.
    image = Image{};
    Bytes slice;
    if (!select_slice(file, slice, why)) return false;
    MachHeader64 header{};
    if (!read_header(slice, header, why)) return false;
    // Command offsets are relative to the chosen slice, so image.file is the slice and not the
    // whole file.
    image.file = slice;
    image.cputype = header.cputype;
    Tables tables;
    // The order matters: read_symbols needs the ranges that the commands set, and
    // read_import_slots needs image.symbols.
    if (!read_commands(slice, header, image, tables, why) || !read_symbols(tables, image, why) ||
        !read_import_slots(tables, image, why))
        return false;
    // If no segment is mapped, low stays UINT64_MAX, which is above high's 0. The sum cannot wrap
    // because read_segment checked it.
    std::uint64_t low = UINT64_MAX, high = 0;
    for (const Segment& s : image.segments)
        if (s.mapped) {
            low = std::min(low, s.vmaddr);
            high = std::max(high, s.vmaddr + s.vmsize);
        }
    if (low > high) {
        why = "has no segments to load";
        return false;
    }
    // Example: mapped segments at 0x0–0x4000 and 0x4000–0x8000 give base 0 and span 0x8000; a span
    // of exactly 4 GiB is allowed.
    image.base = low;
    image.span = high - low;
    if (image.span > (std::uint64_t{1} << 32)) {
        why = "its segments span more than 4 GiB";
        return false;
    }
    return true;
}

// An import is a non-debug external symbol whose kind is undefined.
bool is_import(const Symbol& symbol) {
    return !(symbol.type & n_stab) && (symbol.type & n_ext) &&
           (symbol.type & n_type_mask) == n_undf;
}

// A linear search that returns the first defined, external, non-private symbol with this name.
std::optional<std::uint64_t> exported_symbol(const Image& image, std::string_view name) {
    for (const Symbol& s : image.symbols)
        if (!(s.type & n_stab) && !(s.type & n_pext) && (s.type & n_ext) &&
            (s.type & n_type_mask) == n_sect && s.name == name)
            return s.value;
    return std::nullopt;
}

// Keeps the text after the last '/' (the whole string when there is none, since npos + 1 is 0), up
// to its first '.'; "/opt/lib/libfoo.2.dylib" gives "libfoo".
std::string library_short_name(std::string_view install_name) {
    std::string_view leaf = install_name.substr(install_name.find_last_of('/') + 1);
    return std::string(leaf.substr(0, leaf.find('.')));
}

} // namespace mx::macho
