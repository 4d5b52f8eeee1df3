// The Mach-O reader against damaged files, as a user's download could be:
// images built small (mini_image.h), each with one fault, must be refused
// with a short message that says what is wrong, before any of their code
// could run. The loader's core alone, with no host's tables: the images
// import only from the C library.
#include "macho/c_library.h"
#include "macho/plan.h"
#include "mini_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

namespace {

using namespace mx::test;
using Bytes = std::vector<std::uint8_t>;

// The plan of a host that offers nothing but the C library, calling ext_main.
bool plan_alone(const Bytes& file, mx::macho::Plan& plan, std::string& why) {
    // The empty braces give plan_image no host tables, so only the C library can satisfy imports;
    // the one entry name is the one whose address the acceptance test reads from plan.entries at
    // index 0.
    static constexpr std::string_view entry_points[] = {"ext_main"};
    return mx::macho::plan_image(file, {}, entry_points, plan, why);
}

// "accepted" stands for success, so callers compare against it. A refusal worded exactly so would
// pass as acceptance.
std::string refusal(const Bytes& file) {
    mx::macho::Plan plan;
    std::string why;
    return plan_alone(file, plan, why) ? "accepted" : why;
}

// Damage at the description level: the builder lays the changed shape out again, so every offset
// and size stays consistent except the field changed.
Bytes with_spec(const std::function<void(ImageSpec&)>& change) {
    ImageSpec shape = good_spec();
    change(shape);
    return build(shape);
}

// Damage at the byte level, for faults the builder would repair when it laid the image out. The
// Layout gives the offset of each load command in the built bytes.
Bytes with_bytes(const std::function<void(Bytes&, const Layout&)>& change) {
    Layout layout;
    Bytes bytes = build(good_spec(), &layout);
    change(bytes, layout);
    return bytes;
}

// A universal file: a big-endian header of `count` records (only the first
// `records` written), each for `cputype`, pointing at `offset` with `size` bytes.
Bytes universal(std::uint32_t count, std::uint32_t records, std::uint32_t offset,
                std::uint32_t size, const Bytes& slice, std::size_t cut_at = SIZE_MAX,
                std::uint32_t cputype = mo::host_cpu_type) {
    // put writes host order, so swapping each word makes the header big-endian on a little-endian
    // host.
    Bytes out;
    for (std::uint32_t v : {0xcafebabeu, count})
        put(out, __builtin_bswap32(v));
    // Each record has five words: cputype, cpusubtype 3, offset, size and alignment 12 (2^12
    // bytes). The same offset and size repeat in every record.
    for (std::uint32_t i = 0; i < records; ++i)
        for (std::uint32_t v : {cputype, 3u, offset, size, 12u})
            put(out, __builtin_bswap32(v));
    // Pads to 0x1000 so the slice starts there. With 50000 records the header is already 8 + 50000
    // × 20 = 1,000,008 bytes, so the slice follows it at once, wherever the records point.
    out.resize(std::max<std::size_t>(out.size(), 0x1000), 0);
    put_bytes(out, slice.data(), slice.size());
    // cut_at truncates last. For the "list cut short" case, count 3 needs 8 + 3 × 20 = 68 bytes of
    // header, but only 40 remain.
    out.resize(std::min(out.size(), cut_at));
    return out;
}

TEST(MachoReader, TheWellFormedImageIsAccepted) {
    const Bytes file = build(good_spec());
    mx::macho::Plan plan;
    std::string why;
    ASSERT_TRUE(plan_alone(file, plan, why)) << why;
    EXPECT_EQ(plan.binds.size(), 2u);
    EXPECT_EQ(plan.rebases.size(), 1u);
    // 0x3f0 is both good_spec's text_at and the value of its _ext_main symbol.
    EXPECT_EQ(plan.entries.at(0), std::optional<std::uint64_t>(0x3f0));
}

struct Case {
    const char* fault;
    Bytes file;
    // A substring only, so the expected texts need not match the whole refusal.
    const char* why; // a part of the refusal
};

TEST(MachoReader, RefusesEachDamageAndSaysWhat) {
    const Bytes good = build(good_spec());
    const Case cases[] = {
        {"ncmds larger than the commands",
         with_bytes([](Bytes& b, const Layout&) { patch<std::uint32_t>(b, 16, 1000); }),
         "load command 7 of 1000 is cut short"},
        {"sizeofcmds beyond the file",
         with_bytes([](Bytes& b, const Layout&) { patch<std::uint32_t>(b, 20, 0xfffffff0u); }),
         "load commands run past the end of the file"},
        {"sizeofcmds cutting the last command", with_bytes([](Bytes& b, const Layout& l) {
             // Layout offsets count the 32-byte header, but sizeofcmds does not. This value ends
             // the commands 8 bytes into command 6, the last of the seven: its cmd and cmdsize
             // fit, its fields do not.
             patch<std::uint32_t>(b, 20, static_cast<std::uint32_t>(l.commands.back() - 32 + 8));
         }),
         "load command 6 runs past the end of the load commands"},
        {"cmdsize below 8", with_bytes([](Bytes& b, const Layout& l) {
             // Commands 0 to 2 are the three segments, so command 3 is the library's. Offset 4 is
             // its cmdsize.
             patch<std::uint32_t>(b, l.commands[3] + 4, 4);
         }),
         "load command 3 of 7 is cut short or has a size below 8 bytes"},
        {"cmdsize too small for the command's fields", with_bytes([](Bytes& b, const Layout& l) {
             // Command 4 is the dyld info command. 16 bytes hold its header but not all its
             // offsets and sizes.
             patch<std::uint32_t>(b, l.commands[4] + 4, 16);
         }),
         "is too short for its fields"},
        {"nsects beyond the command", with_bytes([](Bytes& b, const Layout& l) {
             // Offset 64 in a 64-bit segment command is nsects, after cmd, cmdsize, the 16-byte
             // name, four 8-byte fields and two protections.
             patch<std::uint32_t>(b, l.commands[0] + 64, 0x7fffffffu);
         }),
         "segment __TEXT lists more sections than its command holds"},
        {"segment beyond the file", with_bytes([](Bytes& b, const Layout& l) {
             // 0x100000 lies far past the end of the small built image.
             patch<std::uint64_t>(b, l.commands[1] + 40, 0x100000); // fileoff
         }),
         "segment __DATA lies outside the file"},
        {"segment larger in the file than in memory",
         with_spec([](ImageSpec& s) { s.segments[1].filesize = 0x2000; }),
         "segment __DATA lies outside the file"},
        {"segment not on a page boundary",
         with_spec([](ImageSpec& s) { s.segments[2].vmaddr = 0x2800; }),
         "segment __LINKEDIT does not start on a page of this machine (4096 bytes)"},
        {"overlapping segments", with_spec([](ImageSpec& s) { s.segments[2].vmaddr = 0x1000; }),
         "segments __DATA and __LINKEDIT overlap"},
        {"fixup naming a segment that does not exist",
         with_spec([](ImageSpec& s) { s.rebase[1] = 0x25; }),
         "a rebase fixup names segment 5, but the file has 3"},
        {"fixup in its segment's zero fill, beyond its contents",
         with_spec([](ImageSpec& s) { s.rebase = {0x11, 0x21, 0x80, 0x10, 0x51, 0x00}; }),
         "a rebase fixup lies outside the contents of segment __DATA"},
        {"fixup in code", with_spec([](ImageSpec& s) {
             // As good_spec's comment reads 0x21 as segment 1, 0x20 names segment 0, __TEXT, at
             // offset 0x10.
             s.rebase = {0x11, 0x20, 0x10, 0x51, 0x00};
         }),
         "text relocations (fixups in the read-only segment __TEXT)"},
        {"overlong ULEB128", with_spec([](ImageSpec& s) {
             // Ten continuation bytes, then 0x01, put a 1 at bit 70 of the offset's number.
             s.rebase = {0x11, 0x21, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                         0x80, 0x80, 0x80, 0x80, 0x01, 0x51, 0x00};
         }),
         "the rebase information holds a number too long for 64 bits (an overlong LEB128)"},
        {"stream cut short inside a number", with_spec([](ImageSpec& s) {
             // 0x80 promises another byte of the number, and the stream ends there.
             s.rebase = {0x11, 0x21, 0x80};
         }),
         "the rebase information is cut short"},
        {"bind ordinal out of range", with_spec([](ImageSpec& s) { s.bind[0] = 0x15; }),
         "a bind names library 5, but the bundle lists 1"},
        {"bind symbol name without terminator", with_spec([](ImageSpec& s) { s.bind.resize(5); }),
         "the bind information holds a name without its terminating zero byte"},
        {"symbol table name without terminator",
         with_spec([](ImageSpec& s) { s.terminate_strings = false; }),
         "symbol 2's name has no terminating zero byte"},
        {"symbol name outside the string table", with_bytes([](Bytes& b, const Layout& l) {
             // Command 5 is the symbol table; offset 20 is the string table's size. Four bytes
             // keep only the leading zero and the start of "_ext_main".
             patch<std::uint32_t>(b, l.commands[5] + 20, 4);
         }),
         "symbol 2's name lies outside the string table"},
        {"an import its binds leave out", with_spec([](ImageSpec& s) {
             // Keeps the stream through _malloc's terminating zero but drops its bind opcode. The
             // zero pushed next ends the stream, so _malloc is named but never bound.
             s.bind.resize(23);
             s.bind.push_back(0);
         }),
         "imports that its fixup information never binds (the file is damaged): _malloc"},
        {"a GOT slot its binds leave out",
         with_spec([](ImageSpec& s) { s.bind[22] = 0xb1; }), // skips a word before _malloc
         "never binds (the file is damaged): _malloc"},
        {"an indirect entry naming no symbol", with_spec([](ImageSpec& s) {
             // There are three symbols, so index 9 is beyond them.
             s.indirect = {1, 9};
         }),
         "the indirect symbol table names symbol 9, which does not exist"},
        {"pointer slots beyond the indirect table",
         with_spec([](ImageSpec& s) { s.indirect = {1}; }),
         "more slots than the indirect symbol table has entries"},
        {"segments claiming 4 GiB, a fixup repeated across them", with_spec([](ImageSpec& s) {
             // __DATA now ends exactly at 0xfffff000, where __LINKEDIT starts. The segments stay
             // adjacent, not overlapping, so the fixup fault is the one reached.
             s.segments[1].vmsize = 0xfffff000u - 0x1000;
             s.segments[2].vmaddr = 0xfffff000u;
             // The five bytes after 0x61 are a ULEB128 of 0x10 shifted by 28, that is 2^32 repeats
             // from __DATA's offset 0. __DATA holds only 0x20 bytes in the file.
             s.rebase = {0x11, 0x21, 0x00, 0x61, 0x80, 0x80, 0x80, 0x80, 0x10, 0x00};
         }),
         "a rebase fixup lies outside the contents of segment __DATA"},
        {"universal header with 50,000 entries",
         universal(50000, 50000, 0, 0, good, SIZE_MAX, mo::cpu_type_arm64),
         "universal file's header lists 50000 architectures (more than 16): it is damaged"},
        {"universal slices overlapping",
         universal(2, 2, 0x1000, static_cast<std::uint32_t>(good.size()), good),
         "universal file's slices overlap"},
        {"universal slice over its header", universal(1, 1, 8, 16, good),
         "slice lies outside the file or over its header"},
        {"universal slice beyond the file", universal(1, 1, 0x1000, 0x100000, good),
         "slice lies outside the file or over its header"},
        {"universal list cut short", universal(3, 1, 0x1000, 0x10, {}, 40),
         "universal file is cut short in its architecture list"},
    };
    for (const Case& c : cases) {
        // Labels a failure with the case's fault, since the loop checks every case in one test.
        SCOPED_TRACE(c.fault);
        const std::string why = refusal(c.file);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // Besides holding the expected words, each refusal must stay under 200 characters.
        EXPECT_LT(why.size(), 200u);
    }
}

// Every prefix of the image lacks some part the commands point at.
TEST(MachoReader, RefusesTheImageCutAtEveryByte) {
    const Bytes good = build(good_spec());
    // Lengths 0 to one less than the full size. ASSERT stops at the first prefix accepted and
    // prints its length.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        const std::string why = refusal(cut);
        ASSERT_NE(why, "accepted") << length;
        ASSERT_LT(why.size(), 200u) << length;
    }
}

// A segment with no access and no contents (as __PAGEZERO) keeps its number:
// the fixups of segment 2 land in __DATA.
TEST(MachoReader, FixupsCountSegmentsAsTheFileDoes) {
    ImageSpec shape = good_spec();
    // No contents and no protection, at address 0. It shifts __DATA to index 2 and __LINKEDIT to
    // 3.
    shape.segments.insert(shape.segments.begin(),
                          SegmentSpec{"__PAGEZERO", 0, 0x1000, 0, 0, 0, 0, {}});
    // These are the bytes where good_spec's rebase and bind streams name segment 1. Raising the
    // low digit to 2 follows __DATA to its new index.
    shape.rebase[1] = 0x22;
    shape.bind[11] = 0x72;
    const Bytes file = build(shape);
    mx::macho::Plan plan;
    std::string why;
    ASSERT_TRUE(plan_alone(file, plan, why)) << why;
    ASSERT_EQ(plan.rebases.size(), 1u);
    EXPECT_EQ(plan.image.segments[plan.rebases[0].segment].name, "__DATA");
    EXPECT_EQ(plan.image.segments[plan.binds[0].segment].name, "__DATA");
    // Index 0 is __PAGEZERO: it keeps its number in the plan but is not mapped.
    EXPECT_FALSE(plan.image.segments[0].mapped);
}

// 60,000 segment commands, the last overlapping the first: the check sorts
// (compared pair by pair, that is 1.8 billion comparisons).
TEST(MachoReader, ManySegmentsAreCheckedInLinearTime) {
    ImageSpec shape = good_spec();
    for (std::uint64_t i = 0; i < 60000; ++i)
        shape.segments.push_back({"__MANY", 0x10000 + i * 0x1000, 0x1000, 0, 0, 1, 1, {}});
    // 0x1000 is __DATA's address, so only this last segment overlaps, and only with __DATA.
    shape.segments.back().vmaddr = 0x1000;
    const std::string why = refusal(build(shape));
    EXPECT_NE(why.find("segments __DATA and __MANY overlap"), std::string::npos) << why;
}

// 200,000 imports that no bind names (a damaged or hostile file): the
// refusal names the first eight in order and counts the rest, keeping those
// eight alone (it kept every name, millions for a large file, to print 8).
TEST(MachoReader, UnboundImportsAreCountedNotKept) {
    ImageSpec shape = good_spec();
    // A stream holding only its end byte: no symbol is bound.
    shape.bind = {0x00};
    for (int i = 0; i < 200000; ++i) {
        char name[16];
        // Names are added from _u199999 down. The refusal still lists _u000000 first, so its eight
        // are the smallest names, not the first in the file.
        std::snprintf(name, sizeof name, "_u%06d", 199999 - i);
        shape.symbols.push_back({name, mo::n_ext, 0, 0});
    }
    const std::string why = refusal(build(shape));
    // 200,000 added imports plus _memcpy and _malloc make 200,002; 8 named leaves 199994.
    // _ext_main is defined, so it is not an import.
    EXPECT_EQ(why, "imports that its fixup information never binds (the file is damaged): "
                   "_malloc, _memcpy, _u000000, _u000001, _u000002, _u000003, _u000004, "
                   "_u000005 and 199994 more");
}

// What bundles may link against (the macOS stub of the system library) is
// exactly what the loader provides.
TEST(MachoCLibrary, StubListsTheAllowList) {
    std::ifstream in(MX_LIBSYSTEM_TBD);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // If "symbols:" or '[' is missing, each find returns npos, close is npos too, and the ASSERT
    // below stops the test. An empty text from a file that failed to open takes the same path.
    const std::size_t open = text.find('[', text.find("symbols:"));
    const std::size_t close = text.find(']', open);
    ASSERT_NE(close, std::string::npos) << "no symbols list in " MX_LIBSYSTEM_TBD;
    // Only the first bracketed list after the first "symbols:" is read. Commas become spaces so
    // that whitespace alone splits the names.
    std::string list = text.substr(open + 1, close - open - 1);
    for (char& c : list)
        if (c == ',') c = ' ';
    std::istringstream words(list);
    const std::set<std::string> stub{std::istream_iterator<std::string>(words), {}};
    std::set<std::string> allowed;
    for (const mx::macho::CFunction& f : mx::macho::c_library())
        allowed.insert(f.name);
    // Both are sets, so order and repeated names do not count, only the names present on each
    // side.
    EXPECT_EQ(stub, allowed);
}

} // namespace
