// Decoding the rebase and bind opcode streams. Each opcode moves a position
// (segment, offset) or emits fixups there; each emitted fixup is checked at
// once against the segment's real contents, so the lists never grow beyond
// the words the file holds, whatever its segments claim.
#include "fixups.h"
#include "format.h"
#include "shown.h"

namespace mx::macho {
namespace {

// Every fixup writes one 64-bit word; this is also the step after each emitted fixup unless an
// opcode adds a skip.
constexpr std::uint64_t pointer_size = 8;

// A well-formed stream fixes each word once at most: a stream that asks for
// more fixups than the writable segments hold words in the file is malformed
// (and might otherwise loop for ever).
std::uint64_t fixup_limit(const Image& image) {
    // Counts whole words only: a mapped writable segment with a filesize of 0x1004 bytes gives
    // 0x1004 / 8 = 512, so its last 4 bytes take no fixup.
    std::uint64_t words = 0;
    for (const Segment& s : image.segments)
        if (s.mapped && (s.protection & vm_prot_write)) words += s.filesize / pointer_size;
    return words;
}

// The stream's position and what it decodes into.
template <class Fixup> struct Decoder {
    // `current` carries segment, offset, and for binds the ordinal, symbol, flags and addend from
    // one opcode to the next; each emit copies it as it stands.
    const Image& image;
    const char* stream; // its name in messages
    std::vector<Fixup>& out;
    std::uint64_t limit;
    Fixup current{};
    // Stays false until a set-segment opcode succeeds, so a stream that emits before naming a
    // segment is refused rather than writing into segment 0.
    bool segment_set = false;
};

template <class Fixup> bool set_segment(Decoder<Fixup>& d, std::uint8_t index, std::string& why) {
    if (index >= d.image.segments.size()) {
        why = std::string("a ") + d.stream + " fixup names segment " + std::to_string(index) +
              ", but the file has " + std::to_string(d.image.segments.size());
        return false;
    }
    d.current.segment = index;
    d.segment_set = true;
    return true;
}

// The fixup at the current position must land on a word of its segment's
// contents, in a segment the loader may write (never in code).
template <class Fixup> bool check_target(const Decoder<Fixup>& d, std::string& why) {
    if (!d.segment_set) {
        why = std::string("the ") + d.stream + " information fixes a word before naming a segment";
        return false;
    }
    const Segment& s = d.image.segments[d.current.segment];
    // Checking `offset > filesize` first keeps the subtraction from wrapping: with filesize 16,
    // offset 8 leaves 8 bytes and passes, offset 12 leaves 4 and is refused, and offset 20 is
    // refused before subtracting.
    if (!s.mapped || d.current.offset > s.filesize ||
        s.filesize - d.current.offset < pointer_size) {
        why = std::string("a ") + d.stream + " fixup lies outside the contents of segment " +
              shown(s.name);
        return false;
    }
    if (!(s.protection & vm_prot_write)) {
        why = "has text relocations (fixups in the read-only segment " + shown(s.name) +
              "), which this loader does not support";
        return false;
    }
    return true;
}

// Emits `times` fixups, the offset moving on by `step` after each.
template <class Fixup>
bool emit(Decoder<Fixup>& d, std::uint64_t times, std::uint64_t step, std::string& why) {
    // The target is checked on every pass because the offset moves after each fixup; a count of 0
    // emits nothing and succeeds.
    for (std::uint64_t i = 0; i < times; ++i) {
        if (!check_target(d, why)) return false;
        // The limit is tested before each push, so `out.size()` never passes it even when a ULEB
        // count asks for billions of fixups.
        if (d.out.size() >= d.limit) {
            why = std::string("the ") + d.stream +
                  " information asks for more fixups than the bundle has words";
            return false;
        }
        d.out.push_back(d.current);
        d.current.offset += step;
    }
    return true;
}

// How a decoding loop ended: a refusal already explained, or the stream's fault.
bool decoded(bool ok_so_far, const Cursor& s, const char* stream, std::string& why) {
    // A refusal already written to `why` wins, and its text is kept; only when no refusal occurred
    // but the cursor faulted does the fault's text fill `why`.
    if (ok_so_far && !ok(s)) {
        why = std::string("the ") + stream + " information " + fault_text(s.fault);
        return false;
    }
    return ok_so_far;
}

} // namespace

bool read_rebases(const Image& image, std::vector<Rebase>& out, std::string& why) {
    Cursor s = cursor_at(image.rebase, 0);
    Decoder<Rebase> d{image, "rebase", out, fixup_limit(image)};
    bool fine = true;
    // The loop stops when the stream ends or faults, so a stream that runs out without
    // `rebase_done` is still accepted, unless a read faulted.
    while (fine && !done(s)) {
        const std::uint8_t b = read_byte(s);
        const std::uint8_t imm = b & immediate_mask;
        switch (b & opcode_mask) {
        // Bytes after the done opcode are never read.
        case rebase_done:
            return decoded(true, s, d.stream, why);
        case rebase_set_type_imm:
            if (imm != rebase_type_pointer) {
                why = "a rebase of type " + std::to_string(imm) + " (only pointers are supported)";
                return false;
            }
            break;
        case rebase_set_segment_and_offset_uleb:
            fine = set_segment(d, imm, why);
            // The offset is read even when `set_segment` fails, but `fine` is false by then and
            // the loop ends; a fault in this read surfaces through `decoded` after the loop.
            d.current.offset = read_uleb(s);
            break;
        case rebase_add_addr_uleb:
            // An offset pushed past its segment, or wrapped round, is refused only when a fixup is
            // emitted there, by `check_target`.
            d.current.offset += read_uleb(s);
            break;
        case rebase_add_addr_imm_scaled:
            d.current.offset += imm * pointer_size;
            break;
        case rebase_do_rebase_imm_times:
            fine = emit(d, imm, pointer_size, why);
            break;
        case rebase_do_rebase_uleb_times: {
            const std::uint64_t times = read_uleb(s);
            // A count cut short reads as 0, so `ok(s)` is tested first to keep a faulted read from
            // passing as an empty emit.
            fine = ok(s) && emit(d, times, pointer_size, why);
            break;
        }
        case rebase_do_rebase_add_addr_uleb: {
            const std::uint64_t skip = read_uleb(s);
            fine = ok(s) && emit(d, 1, pointer_size + skip, why);
            break;
        }
        case rebase_do_rebase_uleb_times_skipping_uleb: {
            const std::uint64_t times = read_uleb(s);
            const std::uint64_t skip = read_uleb(s);
            // The step is a word plus the skip: times 3 and skip 8 put fixups at offsets o, o+16
            // and o+32.
            fine = ok(s) && emit(d, times, pointer_size + skip, why);
            break;
        }
        default:
            why = "unknown rebase opcode " + std::to_string(b);
            return false;
        }
    }
    return decoded(fine, s, d.stream, why);
}

bool read_binds(const Image& image, Bytes stream, const char* name, std::vector<Bind>& out,
                std::string& why) {
    Cursor s = cursor_at(stream, 0);
    Decoder<Bind> d{image, name, out, fixup_limit(image)};
    const auto libraries = static_cast<std::uint64_t>(image.libraries.size());
    auto set_ordinal = [&](std::uint64_t ordinal) {
        // Ordinals from 0 up to the number of listed libraries pass; only values above that count
        // are refused.
        if (ordinal > libraries) {
            why = std::string("a ") + name + " names library " + std::to_string(ordinal) +
                  ", but the bundle lists " + std::to_string(libraries);
            return false;
        }
        d.current.ordinal = static_cast<int>(ordinal);
        return true;
    };
    bool fine = true;
    while (fine && !done(s)) {
        const std::uint8_t b = read_byte(s);
        const std::uint8_t imm = b & immediate_mask;
        switch (b & opcode_mask) {
        // Lazy bind streams hold many entries each ending in this opcode, so it cannot end the
        // loop as `rebase_done` does.
        case bind_done:
            // Lazy entries each end with this opcode; the stream goes on.
            break;
        case bind_set_dylib_ordinal_imm:
            fine = set_ordinal(imm);
            break;
        case bind_set_dylib_ordinal_uleb: {
            const std::uint64_t ordinal = read_uleb(s);
            fine = ok(s) && set_ordinal(ordinal);
            break;
        }
        case bind_set_dylib_special_imm: {
            // Immediates 1 to 15 read as negative numbers (15 gives -1, 14 gives -2), while 0
            // stays 0; values below `ordinal_weak_lookup` are refused.
            const int special = imm == 0 ? 0 : static_cast<int>(imm) - 16; // a sign-extended nibble
            if (special < ordinal_weak_lookup) {
                why = std::string("a ") + name + " names the unknown special library " +
                      std::to_string(special);
                return false;
            }
            d.current.ordinal = special;
            break;
        }
        case bind_set_symbol_trailing_flags_imm:
            d.current.weak_import = (imm & bind_symbol_flags_weak_import) != 0;
            // The name is a view into the stream's bytes, and it stays the symbol of every later
            // bind until another name replaces it.
            d.current.symbol = read_c_string(s);
            break;
        case bind_set_type_imm:
            if (imm != bind_type_pointer) {
                why = "a bind of type " + std::to_string(imm) + " (only pointers are supported)";
                return false;
            }
            break;
        case bind_set_addend_sleb:
            d.current.addend = read_sleb(s);
            break;
        case bind_set_segment_and_offset_uleb:
            fine = set_segment(d, imm, why);
            d.current.offset = read_uleb(s);
            break;
        case bind_add_addr_uleb:
            d.current.offset += read_uleb(s);
            break;
        case bind_do_bind:
        case bind_do_bind_add_addr_uleb:
        case bind_do_bind_add_addr_imm_scaled:
        case bind_do_bind_uleb_times_skipping_uleb: {
            const std::uint8_t op = b & opcode_mask;
            std::uint64_t times = 1, skip = 0;
            if (op == bind_do_bind_add_addr_uleb) skip = read_uleb(s);
            // The scaled immediate skips whole words: imm 2 gives a skip of 16 and a step of 24.
            if (op == bind_do_bind_add_addr_imm_scaled) skip = imm * pointer_size;
            if (op == bind_do_bind_uleb_times_skipping_uleb) {
                times = read_uleb(s);
                skip = read_uleb(s);
            }
            // This test runs only while the stream is intact, so a read cut short is reported as
            // the stream's fault rather than as a missing symbol.
            if (ok(s) && d.current.symbol.empty()) {
                why = std::string("the ") + name + " information binds a word to no symbol";
                return false;
            }
            fine = ok(s) && emit(d, times, pointer_size + skip, why);
            break;
        }
        case bind_threaded:
            why = "uses threaded binds (chained fixups), which this loader does not support";
            return false;
        default:
            why = "unknown bind opcode " + std::to_string(b);
            return false;
        }
    }
    return decoded(fine, s, name, why);
}

} // namespace mx::macho
