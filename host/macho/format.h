// The parts of the Mach-O file format that the bundle loader reads: the
// universal (fat) wrapper, the 64-bit header, the load commands it knows,
// and the opcodes of the dyld information streams. All little-endian except
// the fat wrapper, which is big-endian.
#pragma once

#include <cstdint>

namespace mx::macho {

// Universal file: a big-endian header, then one record per architecture.
constexpr std::uint32_t fat_magic = 0xcafebabe;
// Universal header magic whose architecture records carry 64-bit offsets and sizes and a trailing
// reserved word; read_fat_records picks that wider layout only for this value, after converting
// the magic from big-endian.
constexpr std::uint32_t fat_magic_64 = 0xcafebabf;

// The only header magic read_header accepts. mh_magic_32 is recognised only so that the refusal
// can name the file's architecture.
constexpr std::uint32_t mh_magic_64 = 0xfeedfacf;
constexpr std::uint32_t mh_magic_32 = 0xfeedface;
// Or-ed into a base CPU type to form its 64-bit variant, so x86 and x86-64 differ only in this
// bit; architecture_name compares whole values and tells them apart.
constexpr std::uint32_t cpu_abi64 = 0x01000000;
constexpr std::uint32_t cpu_type_x86 = 7;
constexpr std::uint32_t cpu_type_x86_64 = cpu_type_x86 | cpu_abi64;
constexpr std::uint32_t cpu_type_arm = 12;
constexpr std::uint32_t cpu_type_arm64 = cpu_type_arm | cpu_abi64;
constexpr std::uint32_t cpu_abi64_32 = 0x02000000; // 64-bit registers, 32-bit pointers
constexpr std::uint32_t cpu_type_arm64_32 = cpu_type_arm | cpu_abi64_32;
// is_arm64e clears these bits before comparing the subtype with cpu_subtype_arm64e, so capability
// flags in the high byte cannot hide an arm64e slice.
constexpr std::uint32_t cpu_subtype_mask = 0xff000000; // capability bits above the subtype
constexpr std::uint32_t cpu_subtype_arm64e = 2;
constexpr std::uint32_t cpu_type_powerpc = 18;
constexpr std::uint32_t cpu_type_powerpc64 = cpu_type_powerpc | cpu_abi64;

// read_header refuses any other filetype, and also refuses a header whose flags include
// mh_has_tlv_descriptors.
constexpr std::uint32_t mh_bundle = 8;
constexpr std::uint32_t mh_has_tlv_descriptors = 0x800000;

// Read whole from offset 0 of the slice, with no padding between its eight 32-bit words;
// read_commands starts the load commands at sizeof(MachHeader64), so this layout must match the
// file exactly.
struct MachHeader64 {
    std::uint32_t magic, cputype, cpusubtype, filetype, ncmds, sizeofcmds, flags, reserved;
};

// The 8-byte prefix of every load command; read_commands reads it to learn cmdsize, refuses a size
// below 8, and steps by cmdsize to reach the next command.
struct LoadCommand {
    std::uint32_t cmd, cmdsize;
};

// Or-ed into some command values; the switch in read_commands matches full values, so lc_dyld_info
// and lc_dyld_info_only each need their own case.
constexpr std::uint32_t lc_req_dyld = 0x80000000;
constexpr std::uint32_t lc_segment = 0x1;
constexpr std::uint32_t lc_symtab = 0x2;
constexpr std::uint32_t lc_dysymtab = 0xb;
constexpr std::uint32_t lc_load_dylib = 0xc;
constexpr std::uint32_t lc_load_weak_dylib = 0x18 | lc_req_dyld;
constexpr std::uint32_t lc_segment_64 = 0x19;
constexpr std::uint32_t lc_reexport_dylib = 0x1f | lc_req_dyld;
constexpr std::uint32_t lc_lazy_load_dylib = 0x20;
constexpr std::uint32_t lc_dyld_info = 0x22;
constexpr std::uint32_t lc_dyld_info_only = 0x22 | lc_req_dyld;
constexpr std::uint32_t lc_load_upward_dylib = 0x23 | lc_req_dyld;
constexpr std::uint32_t lc_dyld_exports_trie = 0x33 | lc_req_dyld;
constexpr std::uint32_t lc_dyld_chained_fixups = 0x34 | lc_req_dyld;

// read_segment reads this struct, then read_sections reads the nsects Section64 records that
// follow it inside the same command.
struct SegmentCommand64 {
    std::uint32_t cmd, cmdsize;
    char segname[16];
    std::uint64_t vmaddr, vmsize, fileoff, filesize;
    std::uint32_t maxprot, initprot, nsects, flags;
};

// Segment flag: read-only once the loader has fixed it up (__DATA_CONST).
constexpr std::uint32_t sg_read_only = 0x10;

// For pointer sections, reserved1 is taken as the index of the section's first slot in the
// indirect symbol table.
struct Section64 {
    char sectname[16];
    char segname[16];
    std::uint64_t addr, size;
    std::uint32_t offset, align, reloff, nreloc, flags, reserved1, reserved2, reserved3;
};

// The low byte of Section64::flags is the section type; the types from s_thread_local_regular
// through s_thread_local_init_function_pointers are refused as a range.
constexpr std::uint32_t section_type_mask = 0xff;
constexpr std::uint32_t s_non_lazy_symbol_pointers = 0x6;
constexpr std::uint32_t s_lazy_symbol_pointers = 0x7;
constexpr std::uint32_t s_mod_init_func_pointers = 0x9;
constexpr std::uint32_t s_lazy_dylib_symbol_pointers = 0x10;
constexpr std::uint32_t s_thread_local_regular = 0x11;
constexpr std::uint32_t s_thread_local_init_function_pointers = 0x15;
constexpr std::uint32_t s_init_func_offsets = 0x16;

// The initial protection is copied into Segment::protection. A segment whose maximum and initial
// protections are both zero and that has no file bytes is treated as unmapped.
constexpr std::uint32_t vm_prot_read = 1;
constexpr std::uint32_t vm_prot_write = 2;
constexpr std::uint32_t vm_prot_execute = 4;

// name_offset counts from the start of the command; read_library requires it to be at least this
// struct's size, so the name cannot overlap the fixed fields.
struct DylibCommand {
    std::uint32_t cmd, cmdsize;
    std::uint32_t name_offset, timestamp, current_version, compatibility_version;
};

// Each off/size pair is a file range checked by range_of. Only the rebase, bind, weak-bind and
// lazy-bind ranges are kept; the export pair is read but not used.
struct DyldInfoCommand {
    std::uint32_t cmd, cmdsize;
    std::uint32_t rebase_off, rebase_size, bind_off, bind_size, weak_bind_off, weak_bind_size,
        lazy_bind_off, lazy_bind_size, export_off, export_size;
};

// symoff covers nsyms Nlist64 records of 16 bytes each; stroff and strsize locate the string table
// that n_strx indexes.
struct SymtabCommand {
    std::uint32_t cmd, cmdsize, symoff, nsyms, stroff, strsize;
};

// Only nextrel and nlocrel, which must be zero, and the indirect symbol table (4 bytes per entry)
// are used.
struct DysymtabCommand {
    std::uint32_t cmd, cmdsize;
    std::uint32_t ilocalsym, nlocalsym, iextdefsym, nextdefsym, iundefsym, nundefsym, tocoff, ntoc,
        modtaboff, nmodtab, extrefsymoff, nextrefsyms, indirectsymoff, nindirectsyms, extreloff,
        nextrel, locreloff, nlocrel;
};

struct Nlist64 {
    std::uint32_t n_strx;
    std::uint8_t n_type, n_sect;
    std::uint16_t n_desc;
    std::uint64_t n_value;
};

// n_stab marks debug entries, which are skipped. n_type_mask selects the kind: n_undf with n_ext
// is an import, and n_sect with n_ext and no n_pext is an export.
constexpr std::uint8_t n_stab = 0xe0;
constexpr std::uint8_t n_pext = 0x10;
constexpr std::uint8_t n_type_mask = 0x0e;
constexpr std::uint8_t n_ext = 0x01;
constexpr std::uint8_t n_undf = 0x0;
constexpr std::uint8_t n_sect = 0xe;

// Rebase opcodes: high nibble opcode, low nibble immediate.
constexpr std::uint8_t opcode_mask = 0xf0;
constexpr std::uint8_t immediate_mask = 0x0f;
constexpr std::uint8_t rebase_type_pointer = 1;
constexpr std::uint8_t rebase_done = 0x00;
constexpr std::uint8_t rebase_set_type_imm = 0x10;
constexpr std::uint8_t rebase_set_segment_and_offset_uleb = 0x20;
constexpr std::uint8_t rebase_add_addr_uleb = 0x30;
constexpr std::uint8_t rebase_add_addr_imm_scaled = 0x40;
constexpr std::uint8_t rebase_do_rebase_imm_times = 0x50;
constexpr std::uint8_t rebase_do_rebase_uleb_times = 0x60;
constexpr std::uint8_t rebase_do_rebase_add_addr_uleb = 0x70;
constexpr std::uint8_t rebase_do_rebase_uleb_times_skipping_uleb = 0x80;

// Bind opcodes.
constexpr std::uint8_t bind_type_pointer = 1;
constexpr std::uint8_t bind_symbol_flags_weak_import = 0x1;
constexpr std::uint8_t bind_done = 0x00;
constexpr std::uint8_t bind_set_dylib_ordinal_imm = 0x10;
constexpr std::uint8_t bind_set_dylib_ordinal_uleb = 0x20;
constexpr std::uint8_t bind_set_dylib_special_imm = 0x30;
constexpr std::uint8_t bind_set_symbol_trailing_flags_imm = 0x40;
constexpr std::uint8_t bind_set_type_imm = 0x50;
constexpr std::uint8_t bind_set_addend_sleb = 0x60;
constexpr std::uint8_t bind_set_segment_and_offset_uleb = 0x70;
constexpr std::uint8_t bind_add_addr_uleb = 0x80;
constexpr std::uint8_t bind_do_bind = 0x90;
constexpr std::uint8_t bind_do_bind_add_addr_uleb = 0xa0;
constexpr std::uint8_t bind_do_bind_add_addr_imm_scaled = 0xb0;
constexpr std::uint8_t bind_do_bind_uleb_times_skipping_uleb = 0xc0;
constexpr std::uint8_t bind_threaded = 0xd0;

// Special library ordinals (a negative immediate, sign-extended).
constexpr int ordinal_self = 0;
constexpr int ordinal_main_executable = -1;
constexpr int ordinal_flat_lookup = -2;
constexpr int ordinal_weak_lookup = -3;

} // namespace mx::macho
