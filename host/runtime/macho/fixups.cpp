// Decoding the rebase and bind opcode streams. Each opcode moves a cursor
// (segment, offset) or emits a fixup there; the loader checks that every
// fixup lands inside a writable segment before it applies any.
#include "fixups.h"
#include "format.h"

namespace mx::rt::macho {
namespace {

// Each rebase or bind fixes one 64-bit word, so every emit moves the cursor on by at least this
// much, and the scaled-immediate opcodes count in units of it.
constexpr std::uint64_t pointer_size = 8;

// A read cursor over one opcode stream. byte() does not check the end itself, so callers test
// done() first. Reading past the end never throws: uleb, sleb and text set `failed` and return 0
// or what they have so far. The decoding loops stop on `failed`, and decoded() then reports the
// stream as cut short.
struct Stream {
    Bytes bytes;
    std::size_t at = 0;
    bool failed = false;

    bool done() const { return at >= bytes.size(); }
    std::uint8_t byte() { return bytes[at++]; }
    // Unsigned LEB128 holds seven bits per byte, lowest group first, and a byte with a clear top
    // bit ends the number. For example, 0xE5 0x8E 0x26 gives 0x65 + (0x0E << 7) + (0x26 << 14) =
    // 624485. An eleventh byte (shift 70) fails the stream.
    std::uint64_t uleb() {
        std::uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (done() || shift >= 64) {
                failed = true;
                return 0;
            }
            const std::uint8_t b = byte();
            value |= std::uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80)) return value;
        }
    }
    // Signed LEB128 is read like uleb, but when bit 6 of the last byte is set, every bit above
    // those read is filled. For example, the single byte 0x7F leaves shift at 7 with bit 6 set, so
    // bits 7 and up become ones, giving -1.
    std::int64_t sleb() {
        std::uint64_t value = 0;
        unsigned shift = 0;
        std::uint8_t b = 0;
        do {
            if (done() || shift >= 64) {
                failed = true;
                return 0;
            }
            b = byte();
            value |= std::uint64_t{b & 0x7fu} << shift;
            shift += 7;
        } while (b & 0x80);
        if (shift < 64 && (b & 0x40)) value |= ~std::uint64_t{0} << shift;
        return static_cast<std::int64_t>(value);
    }
    // Reads a NUL-terminated symbol name. A stream that ends before the NUL fails.
    std::string text() {
        std::string s;
        while (!done()) {
            const char c = static_cast<char>(byte());
            if (c == '\0') return s;
            s.push_back(c);
        }
        failed = true;
        return s;
    }
};

// A well-formed stream fixes each word once at most, so a stream that asks for
// more fixups than the image has words is malformed (and would loop for ever).
std::uint64_t fixup_limit(const Image& image) {
    // For example, an image spanning 0x4000 bytes allows 0x4000 / 8 + 1 = 2049 fixups, counted
    // across the whole stream.
    return image.span / pointer_size + 1;
}

// The index is checked against image.segments, which holds only the segments read_segment kept.
bool set_segment(const Image& image, std::uint8_t index, std::size_t& segment, std::string& why) {
    if (index >= image.segments.size()) {
        why = "a fixup names segment " + std::to_string(index) + ", which does not exist";
        return false;
    }
    segment = index;
    return true;
}

// Appends `times` copies of `current`, its offset moving on by `step` after
// each; false when the stream asks for more than `limit` fixups in all.
template <class Fixup>
bool repeat(std::vector<Fixup>& out, Fixup& current, std::uint64_t times, std::uint64_t step,
            std::uint64_t limit) {
    // The limit is tested before each push, so a huge count from a uleb (such as 2^63) fails after
    // at most `limit` pushes instead of running on.
    for (std::uint64_t i = 0; i < times; ++i) {
        if (out.size() >= limit) return false;
        out.push_back(current);
        current.offset += step;
    }
    return true;
}

// How a decoding loop ended: `ok` false for a bad fixup, or a stream cut short.
bool decoded(bool ok, const Stream& s, const char* stream_name, std::string& why) {
    if (!ok)
        why = std::string("the ") + stream_name + " information is malformed";
    else if (s.failed)
        why = std::string("the ") + stream_name + " information is cut short";
    return ok && !s.failed;
}

} // namespace

// Replays the rebase stream into one Rebase per word to slide. `current` carries segment and
// offset between opcodes. emit() fails until a set-segment opcode has named a segment, and also
// once the limit is reached; either failure ends the loop with the "malformed" message.
// rebase_done returns at once, so any bytes after it are ignored.
bool read_rebases(const Image& image, std::vector<Rebase>& out, std::string& why) {
    Stream s{image.rebase};
    Rebase current;
    bool segment_set = false;
    const std::uint64_t limit = fixup_limit(image);
    auto emit = [&](std::uint64_t times, std::uint64_t step) {
        return segment_set && repeat(out, current, times, step, limit);
    };
    bool ok = true;
    while (ok && !s.done() && !s.failed) {
        const std::uint8_t b = s.byte();
        // The high bits of each byte select the opcode, and the low bits give a small immediate
        // operand.
        const std::uint8_t imm = b & immediate_mask;
        switch (b & opcode_mask) {
        case rebase_done:
            return true;
        case rebase_set_type_imm:
            if (imm != rebase_type_pointer) {
                why = "a rebase of type " + std::to_string(imm) + " (only pointers are supported)";
                return false;
            }
            break;
        case rebase_set_segment_and_offset_uleb:
            if (!set_segment(image, imm, current.segment, why)) return false;
            segment_set = true;
            current.offset = s.uleb();
            break;
        case rebase_add_addr_uleb:
            current.offset += s.uleb();
            break;
        case rebase_add_addr_imm_scaled:
            // For example, imm 3 moves the cursor 3 × 8 = 24 bytes.
            current.offset += imm * pointer_size;
            break;
        case rebase_do_rebase_imm_times:
            ok = emit(imm, pointer_size);
            break;
        case rebase_do_rebase_uleb_times:
            ok = emit(s.uleb(), pointer_size);
            break;
        case rebase_do_rebase_add_addr_uleb:
            // Makes one rebase, then skips the word plus the uleb. For example, a uleb of 16 moves
            // the cursor 24 bytes.
            ok = emit(1, pointer_size + s.uleb());
            break;
        case rebase_do_rebase_uleb_times_skipping_uleb: {
            // The count is read into a local first because the stream stores it before the skip,
            // and C++ leaves the order of evaluating function arguments unspecified.
            const std::uint64_t times = s.uleb();
            ok = emit(times, pointer_size + s.uleb());
            break;
        }
        default:
            why = "unknown rebase opcode " + std::to_string(b);
            return false;
        }
    }
    return decoded(ok, s, "rebase", why);
}

// Decodes one bind stream, passed in as `stream`, into Bind records. Ordinal, symbol, weak flag
// and addend persist in `current`, so later binds reuse them until an opcode changes them. emit()
// needs both a segment and a non-empty symbol. Unlike read_rebases, the loop ends only when the
// bytes run out or an error occurs.
bool read_binds(const Image& image, Bytes stream, std::vector<Bind>& out, std::string& why) {
    Stream s{stream};
    Bind current;
    bool segment_set = false;
    const std::uint64_t limit = fixup_limit(image);
    auto emit = [&](std::uint64_t times, std::uint64_t step) {
        return segment_set && !current.symbol.empty() && repeat(out, current, times, step, limit);
    };
    bool ok = true;
    while (ok && !s.done() && !s.failed) {
        const std::uint8_t b = s.byte();
        const std::uint8_t imm = b & immediate_mask;
        switch (b & opcode_mask) {
        case bind_done:
            // Lazy entries each end with this opcode; the stream goes on.
            break;
        case bind_set_dylib_ordinal_imm:
            current.ordinal = imm;
            break;
        case bind_set_dylib_ordinal_uleb:
            // Clamping to 0xffff keeps the cast to int from overflowing.
            current.ordinal = static_cast<int>(std::min<std::uint64_t>(s.uleb(), 0xffff));
            break;
        case bind_set_dylib_special_imm:
            // For example, imm 0xF gives 15 - 16 = -1 and imm 0xE gives -2, while imm 0 stays 0.
            current.ordinal = imm == 0 ? 0 : static_cast<int>(imm) - 16; // sign-extended nibble
            break;
        case bind_set_symbol_trailing_flags_imm:
            // The flags ride in the opcode's immediate, and the name's bytes follow the opcode
            // byte.
            current.weak_import = (imm & bind_symbol_flags_weak_import) != 0;
            current.symbol = s.text();
            break;
        case bind_set_type_imm:
            if (imm != bind_type_pointer) {
                why = "a bind of type " + std::to_string(imm) + " (only pointers are supported)";
                return false;
            }
            break;
        case bind_set_addend_sleb:
            // The addend stays in `current` and goes into every later bind until another addend
            // opcode replaces it.
            current.addend = s.sleb();
            break;
        case bind_set_segment_and_offset_uleb:
            if (!set_segment(image, imm, current.segment, why)) return false;
            segment_set = true;
            current.offset = s.uleb();
            break;
        case bind_add_addr_uleb:
            current.offset += s.uleb();
            break;
        case bind_do_bind:
            ok = emit(1, pointer_size);
            break;
        case bind_do_bind_add_addr_uleb:
            ok = emit(1, pointer_size + s.uleb());
            break;
        case bind_do_bind_add_addr_imm_scaled:
            // This is like the rebase scaled form, but makes a single bind. For example, imm 2
            // moves the cursor 8 + 16 = 24 bytes.
            ok = emit(1, pointer_size + imm * pointer_size);
            break;
        case bind_do_bind_uleb_times_skipping_uleb: {
            // The count is read into a local first, for the same argument-order reason as in
            // read_rebases.
            const std::uint64_t times = s.uleb();
            ok = emit(times, pointer_size + s.uleb());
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
    return decoded(ok, s, "bind", why);
}

} // namespace mx::rt::macho
