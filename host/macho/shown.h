// Names from a bundle file as they appear in error messages: control and
// non-ASCII bytes as \xNN, and cut after a few dozen characters, so that a
// hostile file can neither drive the terminal nor flood the console.
#pragma once

#include <string>
#include <string_view>

namespace mx::macho {

inline std::string shown(std::string_view name) {
    constexpr std::size_t longest = 64;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i == longest) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace mx::macho
