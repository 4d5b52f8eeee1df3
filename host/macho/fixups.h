// The dyld information streams of a bundle decoded into lists: the words to
// slide (rebases) and the words to point at imported symbols (binds). Each
// fixup is checked as it is decoded: it must name a segment by the file's
// own numbering, and lie on a word of that segment's contents in the file
// that the loader may write.
#pragma once

#include "image.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mx::macho {

// A word at `offset` bytes into segment `segment` (the file's numbering).
struct Rebase {
    std::size_t segment = 0;
    std::uint64_t offset = 0;
};

struct Bind {
    std::size_t segment = 0;
    std::uint64_t offset = 0;
    std::string_view symbol; // inside the file's bytes
    int ordinal = 0;         // 1-based library, or one of the special ordinals
    std::int64_t addend = 0;
    bool weak_import = false; // a missing symbol binds to null instead of failing
};

// Decodes a rebase stream. Returns false with the reason on a bad opcode,
// a bad segment, a fixup outside its segment or a stream that runs out.
bool read_rebases(const Image& image, std::vector<Rebase>& out, std::string& why);

// Decodes a bind stream (lazy ones included: each entry is a plain pointer).
// `name` ("bind", "lazy bind") names the stream in messages.
bool read_binds(const Image& image, Bytes stream, const char* name, std::vector<Bind>& out,
                std::string& why);

} // namespace mx::macho
