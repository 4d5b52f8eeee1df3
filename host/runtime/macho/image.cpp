// Reading a Mach-O bundle's headers and load commands. The file comes from
// outside: every count and offset is checked against the bytes present.
#include "image.h"
#include "format.h"

#include <bit>
#include <cstring>

namespace mx::rt::macho {
namespace {

// Copies a T from any offset without alignment requirements. The bound is written as a
// subtraction, so an offset near 2^64 cannot wrap a sum and pass. On failure `out` is left
// untouched, so callers that ignore the result keep their zero-initialised value.
template <class T> bool read_at(Bytes bytes, std::uint64_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

std::uint32_t big_endian(std::uint32_t v) {
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

// The bytes [offset, offset + size) of `bytes`, or an empty span with ok false.
Bytes sub_range(Bytes bytes, std::uint64_t offset, std::uint64_t size, bool& ok) {
    // `ok` is only ever cleared, never set, so several calls can share one flag and be tested
    // once, as read_commands does.
    if (offset > bytes.size() || bytes.size() - offset < size) {
        ok = false;
        return {};
    }
    return bytes.subspan(offset, size);
}

// A name that fills all 16 bytes has no NUL, so strnlen stops at 16.
std::string fixed_name(const char (&name)[16]) {
    return std::string(name, strnlen(name, sizeof name));
}

const char* architecture_name(std::uint32_t cputype) {
    switch (cputype) {
    case cpu_type_x86_64:
        return "x86-64";
    case cpu_type_x86:
        return "i386";
    case cpu_type_arm64:
        return "arm64";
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

// A universal file's x86-64 slice; other files are returned whole.
bool select_slice(Bytes file, Bytes& slice, std::string& why) {
    // Universal headers are big-endian, so the magic is swapped before comparing. A thin Mach-O's
    // magic matches neither fat magic after the swap, and the whole file goes on to read_header.
    std::uint32_t magic = 0;
    if (!read_at(file, 0, magic)) {
        why = "not a Mach-O file (too short)";
        return false;
    }
    magic = big_endian(magic);
    if (magic != fat_magic && magic != fat_magic_64) {
        slice = file;
        return true;
    }
    std::uint32_t count = 0;
    // A file of 4 to 7 bytes fails this read and leaves count at 0, which gives the "holds
    // nothing" message.
    read_at(file, 4, count);
    count = big_endian(count);
    const bool wide = magic == fat_magic_64;
    // A fat_arch record is five 32-bit fields (20 bytes), and a fat_arch_64 record is 32 bytes.
    // cputype comes first, offset is at 8, and size is at 12 or 16. Records begin after the 8-byte
    // magic and count.
    const std::uint64_t record = wide ? 32 : 20;
    std::string found;
    // The first x86-64 record wins. A count larger than the file is stopped by the failing cputype
    // read.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 8 + i * record;
        std::uint32_t cputype = 0;
        if (!read_at(file, at, cputype)) {
            why = "universal file is cut short in its architecture list";
            return false;
        }
        cputype = big_endian(cputype);
        std::uint64_t offset = 0, size = 0;
        if (wide) {
            std::uint64_t o = 0, s = 0;
            read_at(file, at + 8, o);
            read_at(file, at + 16, s);
            // The 64-bit fields are swapped directly, since the host is little-endian x86-64.
            offset = __builtin_bswap64(o);
            size = __builtin_bswap64(s);
        } else {
            std::uint32_t o = 0, s = 0;
            read_at(file, at + 8, o);
            read_at(file, at + 12, s);
            offset = big_endian(o);
            size = big_endian(s);
        }
        if (cputype == cpu_type_x86_64) {
            bool ok = true;
            slice = sub_range(file, offset, size, ok);
            if (!ok) why = "universal file's x86-64 slice lies outside the file";
            return ok;
        }
        // Other architectures are collected only for the message, for example "(it holds arm64,
        // i386)".
        found += std::string(found.empty() ? "" : ", ") + architecture_name(cputype);
    }
    why =
        "universal file has no x86-64 code (it holds " + (found.empty() ? "nothing" : found) + ")";
    return false;
}

// A slice under 4 bytes leaves magic at 0 and fails as "not a Mach-O file". A 32-bit header gets a
// message naming its architecture. After that, only a 64-bit x86-64 bundle without thread-local
// descriptors passes.
bool read_header(Bytes slice, MachHeader64& header, std::string& why) {
    std::uint32_t magic = 0;
    read_at(slice, 0, magic);
    if (magic == mh_magic_32) {
        std::uint32_t cputype = 0;
        read_at(slice, 4, cputype);
        why = std::string("built for ") + architecture_name(cputype) + ", not x86-64";
        return false;
    }
    if (magic != mh_magic_64 || !read_at(slice, 0, header)) {
        why = "not a Mach-O file";
        return false;
    }
    if (header.cputype != cpu_type_x86_64) {
        why = std::string("built for ") + architecture_name(header.cputype) + ", not x86-64";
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

// Builds a Segment from its command, then checks the segment's file range, address wrap, page
// alignment and sections. `at` is where the command starts in the slice, and its sections follow
// it there. Only initialiser sections are recorded.
bool read_segment(Bytes slice, std::uint64_t at, const SegmentCommand64& command, Image& image,
                  std::string& why) {
    Segment segment;
    segment.name = fixed_name(command.segname);
    segment.vmaddr = command.vmaddr;
    segment.vmsize = command.vmsize;
    segment.fileoff = command.fileoff;
    segment.filesize = command.filesize;
    segment.protection = command.initprot;
    segment.read_only_after_fixups = (command.flags & sg_read_only) != 0;
    // Such a segment is accepted but not added, so it counts in neither base nor span, and no
    // fixup's segment index can name it.
    if (command.maxprot == 0 && command.filesize == 0) return true; // __PAGEZERO: nothing to map
    // filesize may be smaller than vmsize (the rest is zero-filled), never larger. The last test
    // catches an address range that wraps past 2^64.
    if (command.filesize > command.vmsize || command.fileoff > slice.size() ||
        slice.size() - command.fileoff < command.filesize ||
        command.vmaddr + command.vmsize < command.vmaddr) {
        why = "segment " + segment.name + " lies outside the file";
        return false;
    }
    if (command.vmaddr % 4096 != 0) {
        why = "segment " + segment.name + " is not page-aligned";
        return false;
    }
    const std::uint64_t sections_at = at + sizeof(SegmentCommand64);
    // The caller has already read a whole SegmentCommand64, so cmdsize is at least 72 and this
    // subtraction cannot underflow. Each Section64 is 80 bytes, so cmdsize 232 allows (232 - 72) /
    // 80 = 2 sections, all inside the checked command.
    if (command.nsects > (command.cmdsize - sizeof(SegmentCommand64)) / sizeof(Section64)) {
        why = "segment " + segment.name + " lists more sections than its command holds";
        return false;
    }
    for (std::uint32_t i = 0; i < command.nsects; ++i) {
        Section64 section{};
        read_at(slice, sections_at + i * std::uint64_t{sizeof(Section64)}, section);
        const std::uint32_t type = section.flags & section_type_mask;
        // The thread-local section types have consecutive values, so one range test covers all of
        // them.
        if (type >= s_thread_local_regular && type <= s_thread_local_init_function_pointers) {
            why = "uses thread-local storage (section " + fixed_name(section.sectname) +
                  "), which this loader does not support";
            return false;
        }
        if (type == s_mod_init_func_pointers || type == s_init_func_offsets) {
            // The section must lie inside the segment's address range, tested by subtraction to
            // avoid wrap. For example, a segment at 0x4000 of size 0x1000 accepts an 8-byte
            // section at 0x4FF8 but rejects a 16-byte one.
            if (section.addr < command.vmaddr || section.addr - command.vmaddr > command.vmsize ||
                command.vmsize - (section.addr - command.vmaddr) < section.size) {
                why = "initialiser section lies outside its segment";
                return false;
            }
            image.initialisers.push_back({section.addr, section.size, type == s_init_func_offsets});
        }
    }
    image.segments.push_back(segment);
    return true;
}

// Walks ncmds commands within the sizeofcmds bytes after the header. Each command must be at least
// a LoadCommand and fit in what remains, so `at` always advances and never passes `end`. Commands
// the loader cannot handle are refused, and unknown ones are skipped.
bool read_commands(Bytes slice, const MachHeader64& header, Image& image, std::string& why) {
    std::uint64_t at = sizeof(MachHeader64);
    const std::uint64_t end = at + header.sizeofcmds;
    if (end > slice.size()) {
        why = "load commands run past the end of the file";
        return false;
    }
    bool ok = true;
    for (std::uint32_t i = 0; i < header.ncmds; ++i) {
        LoadCommand lc{};
        if (!read_at(slice, at, lc) || lc.cmdsize < sizeof lc || lc.cmdsize > end - at) {
            why = "load command " + std::to_string(i) + " is malformed";
            return false;
        }
        const Bytes command = slice.subspan(at, lc.cmdsize);
        switch (lc.cmd) {
        case lc_segment_64: {
            SegmentCommand64 s{};
            if (!read_at(command, 0, s) || !read_segment(slice, at, s, image, why)) {
                // read_segment writes its own reason. An empty `why` here means the command was
                // too short to hold a SegmentCommand64.
                if (why.empty()) why = "segment command is malformed";
                return false;
            }
            break;
        }
        case lc_segment:
            why = "holds a 32-bit segment";
            return false;
        case lc_load_dylib:
        case lc_load_weak_dylib:
        case lc_reexport_dylib:
        case lc_lazy_load_dylib:
        case lc_load_upward_dylib: {
            DylibCommand d{};
            // All five library command kinds append in command order, so a bind's ordinal n names
            // libraries[n - 1]. strnlen is bounded by the command's end, so a name without a NUL
            // stops there.
            if (!read_at(command, 0, d) || d.name_offset >= lc.cmdsize) {
                why = "library command is malformed";
                return false;
            }
            const char* name = reinterpret_cast<const char*>(command.data()) + d.name_offset;
            image.libraries.emplace_back(name, strnlen(name, lc.cmdsize - d.name_offset));
            break;
        }
        case lc_dyld_info:
        case lc_dyld_info_only: {
            DyldInfoCommand d{};
            if (!read_at(command, 0, d)) {
                why = "dyld information command is malformed";
                return false;
            }
            // All four ranges share `ok`, so a single test reports any of them. A zero offset and
            // zero size give an empty span.
            image.rebase = sub_range(slice, d.rebase_off, d.rebase_size, ok);
            image.bind = sub_range(slice, d.bind_off, d.bind_size, ok);
            image.weak_bind = sub_range(slice, d.weak_bind_off, d.weak_bind_size, ok);
            image.lazy_bind = sub_range(slice, d.lazy_bind_off, d.lazy_bind_size, ok);
            if (!ok) {
                why = "fixup information lies outside the file";
                return false;
            }
            break;
        }
        case lc_symtab: {
            SymtabCommand s{};
            if (!read_at(command, 0, s)) {
                why = "symbol table command is malformed";
                return false;
            }
            image.symbols =
                sub_range(slice, s.symoff, std::uint64_t{s.nsyms} * sizeof(Nlist64), ok);
            image.strings = sub_range(slice, s.stroff, s.strsize, ok);
            if (!ok) {
                why = "symbol table lies outside the file";
                return false;
            }
            break;
        }
        case lc_dysymtab: {
            DysymtabCommand d{};
            // A dysymtab too short to read is passed over, while one with any external or local
            // relocations is refused.
            if (read_at(command, 0, d) && (d.nextrel != 0 || d.nlocrel != 0)) {
                why = "has classic relocations (text relocations), which this loader does not "
                      "support";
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
        at += lc.cmdsize;
    }
    return true;
}

} // namespace

bool read_image(Bytes file, Image& image, std::string& why) {
    // Resetting first means no field from an earlier call survives, even when this call fails
    // part-way.
    image = Image{};
    Bytes slice;
    if (!select_slice(file, slice, why)) return false;
    MachHeader64 header{};
    if (!read_header(slice, header, why)) return false;
    image.file = slice;
    if (!read_commands(slice, header, image, why)) return false;
    if (image.segments.empty()) {
        why = "has no segments";
        return false;
    }
    // For example, segments at 0x0 (size 0x4000) and 0x4000 (size 0x2000) give base 0 and span
    // 0x6000.
    std::uint64_t low = UINT64_MAX, high = 0;
    for (const Segment& s : image.segments) {
        low = std::min(low, s.vmaddr);
        high = std::max(high, s.vmaddr + s.vmsize);
    }
    image.base = low;
    image.span = high - low;
    if (image.span > (std::uint64_t{1} << 32)) {
        why = "its segments span more than 4 GiB";
        return false;
    }
    return true;
}

// A linear scan that keeps only external, non-private, non-debug symbols defined in a section. It
// returns the first exact match's n_value, so callers pass the underscore-prefixed name. A string
// index past the table is skipped, and a name without a NUL is cut at the table's end.
std::optional<std::uint64_t> exported_symbol(const Image& image, std::string_view name) {
    const std::size_t count = image.symbols.size() / sizeof(Nlist64);
    for (std::size_t i = 0; i < count; ++i) {
        Nlist64 n{};
        read_at(image.symbols, i * sizeof(Nlist64), n);
        if ((n.n_type & n_stab) || (n.n_type & n_pext) || !(n.n_type & n_ext) ||
            (n.n_type & n_type_mask) != n_sect || n.n_strx >= image.strings.size())
            continue;
        const char* text = reinterpret_cast<const char*>(image.strings.data()) + n.n_strx;
        if (std::string_view(text, strnlen(text, image.strings.size() - n.n_strx)) == name)
            return n.n_value;
    }
    return std::nullopt;
}

std::string library_short_name(std::string_view install_name) {
    // With no '/', find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is the
    // leaf. Cutting at the first '.' turns "libSystem.B.dylib" into "libSystem", and a leaf with
    // no '.' stays whole.
    std::string_view leaf = install_name.substr(install_name.find_last_of('/') + 1);
    return std::string(leaf.substr(0, leaf.find('.')));
}

} // namespace mx::rt::macho
