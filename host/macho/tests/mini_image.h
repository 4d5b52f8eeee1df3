// A builder of small Mach-O bundle images for the reader's tests and the
// fuzzer's seeds: a description (segments, sections, fixup streams, symbols)
// laid out into bytes, with the offsets of the parts recorded so that a test
// can damage exactly one of them. The well-formed image is a bundle whose
// ext_main returns at once, importing memcpy and malloc through a GOT.
#pragma once

#include "macho/format.h"
#include "macho/image.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mx::test {

namespace mo = mx::macho;

struct SectionSpec {
    std::string name;
    std::uint64_t addr = 0, size = 0;
    std::uint32_t type = 0, reserved1 = 0;
};

struct SegmentSpec {
    std::string name;
    std::uint64_t vmaddr = 0, vmsize = 0, fileoff = 0, filesize = 0;
    std::uint32_t maxprot = 0, initprot = 0;
    std::vector<SectionSpec> sections;
    bool linkedit = false; // placed after the others' contents, sized by the builder
};

struct SymbolSpec {
    std::string name;
    std::uint8_t type = 0, sect = 0;
    std::uint64_t value = 0;
};

struct ImageSpec {
    std::uint32_t cputype = mo::host_cpu_type;
    std::vector<SegmentSpec> segments;
    std::vector<std::string> libraries;
    std::vector<std::uint8_t> rebase, bind, lazy_bind;
    std::vector<SymbolSpec> symbols;
    std::vector<std::uint32_t> indirect;
    bool terminate_strings = true; // false: the last name has no zero byte
#if defined(__aarch64__)
    std::vector<std::uint8_t> text = {0xc0, 0x03, 0x5f, 0xd6}; // at ext_main: ret
#else
    std::vector<std::uint8_t> text = {0xc3}; // at ext_main: ret
#endif
    std::uint64_t text_at = 0x3f0;       // file offset of ext_main's code
    std::vector<std::uint8_t> data = {}; // __DATA's first bytes
};

// Offsets into the built bytes.
struct Layout {
    std::vector<std::size_t> commands; // each load command's offset
    std::size_t strings = 0;           // the string table
};

// Grows and copies rather than inserting a range: GCC 12 at -O3 warns
// (wrongly) about the range insert into an empty vector.
inline void put_bytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
    if (n == 0) return;
    const std::size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
}

template <class T> void put(std::vector<std::uint8_t>& out, const T& value) {
    put_bytes(out, &value, sizeof value);
}

template <class T> void patch(std::vector<std::uint8_t>& bytes, std::size_t at, const T& value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

inline void uleb(std::vector<std::uint8_t>& out, std::uint64_t v) {
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        out.push_back(static_cast<std::uint8_t>(b | (v ? 0x80 : 0)));
    } while (v);
}

inline void name_of(char (&field)[16], const std::string& name) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
}

inline std::vector<std::uint8_t> build(ImageSpec shape, Layout* layout = nullptr) {
    Layout l;
    // The link-edit contents: streams, symbols, names, indirect entries.
    std::vector<std::uint8_t> linkedit;
    auto place = [&](const std::vector<std::uint8_t>& part) {
        const std::size_t at = linkedit.size();
        put_bytes(linkedit, part.data(), part.size());
        while (linkedit.size() % 8)
            linkedit.push_back(0);
        return std::pair<std::size_t, std::size_t>{at, part.size()};
    };
    const auto rebase = place(shape.rebase), bind = place(shape.bind),
               lazy = place(shape.lazy_bind);
    std::vector<std::uint8_t> strings = {0};
    std::vector<std::uint8_t> symbols;
    for (const SymbolSpec& s : shape.symbols) {
        mo::Nlist64 n{static_cast<std::uint32_t>(strings.size()), s.type, s.sect, 0, s.value};
        put(symbols, n);
        put_bytes(strings, s.name.data(), s.name.size());
        strings.push_back(0);
    }
    if (!shape.terminate_strings) strings.pop_back();
    std::vector<std::uint8_t> indirect;
    for (std::uint32_t e : shape.indirect)
        put(indirect, e);
    const auto sym = place(symbols), str = place(strings), ind = place(indirect);

    std::uint64_t linkedit_at = 0;
    for (const SegmentSpec& s : shape.segments)
        if (!s.linkedit) linkedit_at = std::max(linkedit_at, s.fileoff + s.filesize);
    for (SegmentSpec& s : shape.segments)
        if (s.linkedit) {
            s.fileoff = linkedit_at;
            s.filesize = linkedit.size();
            s.vmsize = (linkedit.size() + 0xfff) & ~std::uint64_t{0xfff};
        }

    auto size_of = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
    // The load commands, pointing into the link-edit contents at `linkedit_at`.
    std::vector<std::uint8_t> commands;
    std::uint32_t ncmds = 0;
    auto make_commands = [&](std::uint64_t contents_at) {
        commands.clear();
        ncmds = 0;
        l.commands.clear();
        auto begin = [&] {
            l.commands.push_back(sizeof(mo::MachHeader64) + commands.size());
            ++ncmds;
        };
        for (const SegmentSpec& s : shape.segments) {
            begin();
            mo::SegmentCommand64 c{};
            c.cmd = mo::lc_segment_64;
            c.cmdsize =
                static_cast<std::uint32_t>(sizeof c + s.sections.size() * sizeof(mo::Section64));
            name_of(c.segname, s.name);
            c.vmaddr = s.vmaddr, c.vmsize = s.vmsize, c.fileoff = s.fileoff,
            c.filesize = s.filesize;
            c.maxprot = s.maxprot, c.initprot = s.initprot;
            c.nsects = static_cast<std::uint32_t>(s.sections.size());
            put(commands, c);
            for (const SectionSpec& t : s.sections) {
                mo::Section64 x{};
                name_of(x.sectname, t.name);
                name_of(x.segname, s.name);
                x.addr = t.addr, x.size = t.size, x.flags = t.type, x.reserved1 = t.reserved1;
                put(commands, x);
            }
        }
        for (const std::string& library : shape.libraries) {
            begin();
            const auto size =
                static_cast<std::uint32_t>((sizeof(mo::DylibCommand) + library.size() + 8) & ~7u);
            mo::DylibCommand d{mo::lc_load_dylib, size,   sizeof(mo::DylibCommand), 2,
                               0x10000,           0x10000};
            put(commands, d);
            put_bytes(commands, library.data(), library.size());
            commands.resize(commands.size() + size - sizeof d - library.size(), 0);
        }
        auto at = [&](std::size_t offset) {
            return static_cast<std::uint32_t>(contents_at + offset);
        };
        begin();
        put(commands, mo::DyldInfoCommand{mo::lc_dyld_info_only, sizeof(mo::DyldInfoCommand),
                                          at(rebase.first), size_of(rebase.second), at(bind.first),
                                          size_of(bind.second), 0, 0, at(lazy.first),
                                          size_of(lazy.second), 0, 0});
        begin();
        put(commands,
            mo::SymtabCommand{mo::lc_symtab, sizeof(mo::SymtabCommand), at(sym.first),
                              size_of(shape.symbols.size()), at(str.first), size_of(str.second)});
        begin();
        mo::DysymtabCommand dy{};
        dy.cmd = mo::lc_dysymtab, dy.cmdsize = sizeof dy;
        dy.indirectsymoff = at(ind.first), dy.nindirectsyms = size_of(shape.indirect.size());
        put(commands, dy);
    };
    make_commands(linkedit_at);
    // Commands longer than the room before the contents push them on.
    if (sizeof(mo::MachHeader64) + commands.size() > linkedit_at) {
        linkedit_at = (sizeof(mo::MachHeader64) + commands.size() + 0xfff) & ~std::uint64_t{0xfff};
        for (SegmentSpec& s : shape.segments)
            if (s.linkedit) s.fileoff = linkedit_at;
        make_commands(linkedit_at);
    }
    l.strings = linkedit_at + str.first;

    std::vector<std::uint8_t> out;
    put(out, mo::MachHeader64{mo::mh_magic_64, shape.cputype, 3, mo::mh_bundle, ncmds,
                              size_of(commands.size()), 0x85, 0});
    put_bytes(out, commands.data(), commands.size());
    const std::size_t commands_end = out.size();
    out.resize(linkedit_at, 0);
    if (shape.text_at >= commands_end && shape.text_at + shape.text.size() <= out.size())
        std::memcpy(out.data() + shape.text_at, shape.text.data(), shape.text.size());
    for (const SegmentSpec& s : shape.segments)
        if (s.name == "__DATA" && s.fileoff >= commands_end &&
            s.fileoff + shape.data.size() <= out.size())
            std::memcpy(out.data() + s.fileoff, shape.data.data(), shape.data.size());
    put_bytes(out, linkedit.data(), linkedit.size());
    if (layout) *layout = l;
    return out;
}

// The well-formed bundle: __TEXT (header, commands, ext_main's code),
// __DATA (a GOT of two imports, then a pointer to ext_main that is rebased),
// __LINKEDIT; it imports memcpy and malloc from the system library.
inline ImageSpec good_spec() {
    ImageSpec s;
    s.segments = {
        {"__TEXT", 0, 0x1000, 0, 0x400, 5, 5, {{"__text", 0x3f0, 0x10, 0, 0}}},
        {"__DATA",
         0x1000,
         0x1000,
         0x400,
         0x20,
         3,
         3,
         {{"__got", 0x1000, 0x10, mo::s_non_lazy_symbol_pointers, 0},
          {"__data", 0x1010, 0x10, 0, 0}}},
        {"__LINKEDIT", 0x2000, 0, 0, 0, 1, 1, {}, true},
    };
    s.libraries = {"/usr/lib/libSystem.B.dylib"};
    s.rebase = {0x11, 0x21, 0x10, 0x51, 0x00}; // pointer; segment 1 + 0x10; once; done
    s.bind = {0x11, 0x40, '_', 'm', 'e', 'm', 'c', 'p', 'y', 0, 0x51, 0x71, 0x00,
              0x90, 0x40, '_', 'm', 'a', 'l', 'l', 'o', 'c', 0, 0x90, 0x00};
    s.symbols = {{"_ext_main", mo::n_sect | mo::n_ext, 1, 0x3f0},
                 {"_memcpy", mo::n_ext, 0, 0},
                 {"_malloc", mo::n_ext, 0, 0}};
    s.indirect = {1, 2};
    s.data = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x03, 0, 0, 0, 0, 0, 0};
    return s;
}

} // namespace mx::test
