// Reading CFBundleExecutable from an XML property list with expat: the top
// dictionary (<plist><dict>) holds <key>CFBundleExecutable</key> followed by
// <string>...</string>. Comments, CDATA and character references are the XML
// parser's business; an entity declared by the file itself is refused, so a
// small file cannot expand into a large one.
#include "info_plist.h"

#include <climits>
#include <expat.h>

namespace mx::rt::macho {
namespace {

struct Reader {
    XML_Parser parser = nullptr;
    int depth = 0;          // of the element open now; the plist element is 1
    bool plist_root = true; // the root is <plist> and its element is <dict>
    bool collecting = false;
    std::string text;       // of the top dictionary's current <key> or <string>
    bool after_key = false; // the last key read was CFBundleExecutable
    bool not_a_string = false;
    bool declares_entity = false;
    std::optional<std::string> name;
};

void XMLCALL on_start(void* data, const XML_Char* element, const XML_Char**) {
    auto& r = *static_cast<Reader*>(data);
    const std::string_view e = element;
    ++r.depth;
    if ((r.depth == 1 && e != "plist") || (r.depth == 2 && e != "dict")) r.plist_root = false;
    if (r.depth != 3 || !r.plist_root || r.name) return;
    if (r.after_key && e != "string") {
        r.not_a_string = true;
        r.after_key = false;
    }
    r.collecting = e == "key" || (r.after_key && e == "string");
    r.text.clear();
}

void XMLCALL on_end(void* data, const XML_Char* element) {
    auto& r = *static_cast<Reader*>(data);
    if (r.depth-- != 3 || !r.collecting) return;
    r.collecting = false;
    if (std::string_view(element) == "key") {
        r.after_key = r.text == "CFBundleExecutable";
    } else {
        r.name = r.text;
        r.after_key = false;
    }
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto& r = *static_cast<Reader*>(data);
    // Only text directly inside the key or string counts (depth 3).
    if (r.collecting && r.depth == 3) r.text.append(text, static_cast<std::size_t>(length));
}

void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
    auto& r = *static_cast<Reader*>(data);
    r.declares_entity = true;
    XML_StopParser(r.parser, XML_FALSE);
}

} // namespace

std::optional<std::string> bundle_executable(std::string_view plist, std::string& why) {
    if (plist.starts_with("bplist")) {
        why = "Info.plist is a binary property list; only the XML form is read";
        return std::nullopt;
    }
    Reader r;
    r.parser = XML_ParserCreate("UTF-8");
    if (!r.parser) {
        why = "out of memory reading Info.plist";
        return std::nullopt;
    }
    XML_SetUserData(r.parser, &r);
    XML_SetElementHandler(r.parser, on_start, on_end);
    XML_SetCharacterDataHandler(r.parser, on_text);
    XML_SetEntityDeclHandler(r.parser, on_entity);
    const bool parsed = plist.size() <= static_cast<std::size_t>(INT_MAX) &&
                        XML_Parse(r.parser, plist.data(), static_cast<int>(plist.size()),
                                  XML_TRUE) == XML_STATUS_OK;
    std::string error;
    if (!parsed) {
        const XML_Char* text = XML_ErrorString(XML_GetErrorCode(r.parser));
        error = r.declares_entity ? "it declares an entity"
                                  : "line " + std::to_string(XML_GetCurrentLineNumber(r.parser)) +
                                        ": " + (text ? text : "unknown error");
    }
    XML_ParserFree(r.parser);
    if (!parsed) {
        why = "Info.plist is not a well-formed XML property list (" + error + ")";
        return std::nullopt;
    }
    if (!r.plist_root) {
        why = "Info.plist is not a property list holding a dictionary (<plist><dict>)";
        return std::nullopt;
    }
    if (r.not_a_string && !r.name) {
        why = "Info.plist's CFBundleExecutable is not followed by a string";
        return std::nullopt;
    }
    if (!r.name) {
        why = "Info.plist names no CFBundleExecutable";
        return std::nullopt;
    }
    return r.name;
}

} // namespace mx::rt::macho
