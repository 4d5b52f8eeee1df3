// A reader for one key of an XML property list. The key sits in the top
// dictionary as <key>CFBundleExecutable</key> followed by <string>...</string>.
#include "info_plist.h"

#include <cctype>

namespace mx::rt::macho {
namespace {

std::string_view skip_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

// Decodes the five predefined XML entities; false for any other.
bool decode_entities(std::string_view text, std::string& out) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    while (!text.empty()) {
        if (text.front() != '&') {
            out.push_back(text.front());
            text.remove_prefix(1);
            continue;
        }
        bool known = false;
        for (const auto& [entity, c] : entities)
            if (text.starts_with(entity)) {
                out.push_back(c);
                text.remove_prefix(entity.size());
                known = true;
                break;
            }
        if (!known) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> bundle_executable(std::string_view plist, std::string& why) {
    if (plist.starts_with("bplist")) {
        why = "Info.plist is a binary property list; only the XML form is read";
        return std::nullopt;
    }
    constexpr std::string_view key = "<key>CFBundleExecutable</key>";
    const std::size_t at = plist.find(key);
    if (at == std::string_view::npos) {
        why = "Info.plist names no CFBundleExecutable";
        return std::nullopt;
    }
    std::string_view rest = skip_space(plist.substr(at + key.size()));
    constexpr std::string_view open = "<string>", close = "</string>";
    const std::size_t end = rest.find(close);
    if (!rest.starts_with(open) || end == std::string_view::npos) {
        why = "Info.plist's CFBundleExecutable is not followed by a string";
        return std::nullopt;
    }
    std::string name;
    if (!decode_entities(rest.substr(open.size(), end - open.size()), name)) {
        why = "Info.plist's CFBundleExecutable holds an entity this reader does not know";
        return std::nullopt;
    }
    return name;
}

} // namespace mx::rt::macho
