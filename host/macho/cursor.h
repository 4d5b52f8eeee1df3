// The one way the reader takes bytes out of a bundle file: a cursor over a
// span that checks every read against the bytes present. A read that would
// pass the end (or a number or name that is malformed) records the fault,
// yields zeros, and every later read on the cursor fails too, so a caller
// checks once, after a run of reads, with `ok`.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace mx::macho {

using Bytes = std::span<const std::uint8_t>;

enum class Fault {
    none,
    cut_short,    // the bytes end before the item does
    overlong,     // a ULEB128/SLEB128 number longer than 64 bits
    unterminated, // a name without its terminating zero byte
};

struct Cursor {
    Bytes bytes;
    std::uint64_t at = 0;
    Fault fault = Fault::none;
};

// A cursor at `offset` into `bytes`; cut short at once when the offset lies
// beyond them.
inline Cursor cursor_at(Bytes bytes, std::uint64_t offset) {
    Cursor c{bytes, offset};
    if (offset > bytes.size()) c.fault = Fault::cut_short;
    return c;
}

inline bool ok(const Cursor& c) {
    return c.fault == Fault::none;
}

inline bool done(const Cursor& c) {
    return !ok(c) || c.at >= c.bytes.size();
}

inline std::uint64_t remaining(const Cursor& c) {
    return ok(c) && c.at <= c.bytes.size() ? c.bytes.size() - c.at : 0;
}

// The next `size` bytes; an empty span and a fault when fewer remain.
[[nodiscard]] inline Bytes take(Cursor& c, std::uint64_t size) {
    if (!ok(c) || remaining(c) < size) {
        if (ok(c)) c.fault = Fault::cut_short;
        return {};
    }
    const Bytes out =
        c.bytes.subspan(static_cast<std::size_t>(c.at), static_cast<std::size_t>(size));
    c.at += size;
    return out;
}

// A plain record of the file's byte order, copied out (the file's bytes need
// not be aligned for it).
template <class T> [[nodiscard]] bool read(Cursor& c, T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    const Bytes b = take(c, sizeof(T));
    if (b.size() != sizeof(T)) {
        out = T{};
        return false;
    }
    std::memcpy(&out, b.data(), sizeof(T));
    return true;
}

inline std::uint8_t read_byte(Cursor& c) {
    std::uint8_t b = 0;
    return read(c, b) ? b : 0;
}

// Unsigned LEB128: seven bits a byte, low first; at most 64 bits.
inline std::uint64_t read_uleb(Cursor& c) {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t b = read_byte(c);
        if (!ok(c)) return 0;
        const std::uint64_t bits = b & 0x7fu;
        if (shift >= 64 || (shift == 63 && bits > 1)) {
            c.fault = Fault::overlong;
            return 0;
        }
        value |= bits << shift;
        if (!(b & 0x80)) return value;
    }
}

// Signed LEB128: as above, the last byte's bit 6 gives the sign.
inline std::int64_t read_sleb(Cursor& c) {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t b = 0;
    do {
        b = read_byte(c);
        if (!ok(c)) return 0;
        if (shift >= 64) {
            c.fault = Fault::overlong;
            return 0;
        }
        value |= std::uint64_t{b & 0x7fu} << shift;
        shift += 7;
    } while (b & 0x80);
    if (shift < 64 && (b & 0x40)) value |= ~std::uint64_t{0} << shift;
    return static_cast<std::int64_t>(value);
}

// A name ending in a zero byte (the zero is consumed, not returned).
inline std::string_view read_c_string(Cursor& c) {
    const std::uint64_t left = remaining(c);
    if (!ok(c)) return {};
    const auto* start = c.bytes.data() + c.at;
    const void* zero = std::memchr(start, 0, static_cast<std::size_t>(left));
    if (!zero) {
        c.fault = Fault::unterminated;
        return {};
    }
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start);
    c.at += length + 1;
    return {reinterpret_cast<const char*>(start), length};
}

// The fault in the words of an error message ("is cut short").
inline const char* fault_text(Fault f) {
    switch (f) {
    case Fault::none:
        return "is well formed";
    case Fault::cut_short:
        return "is cut short";
    case Fault::overlong:
        return "holds a number too long for 64 bits (an overlong LEB128)";
    case Fault::unterminated:
        return "holds a name without its terminating zero byte";
    }
    return "is malformed";
}

} // namespace mx::macho
