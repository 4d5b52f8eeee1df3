// Everything the loader decides about a bundle's executable before it maps
// anything or runs any of its code: the image read, its segments checked,
// its fixups decoded and every import bound to an address, or the reason to
// refuse it. Needs nothing but the file's bytes (and the host's tables).
#pragma once

#include "fixups.h"
#include "image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mx::rt::macho {

struct Plan {
    Image image; // points into the file's bytes, which must outlive it
    std::vector<Rebase> rebases;
    std::vector<Bind> binds;
    std::vector<std::uintptr_t> bound; // one address per bind
    std::optional<std::uint64_t> ext_main, main;
};

// False with the reason when the loader must refuse the file.
bool plan_load(Bytes file, Plan& plan, std::string& why);

// True when `address` (of the file) lies in one of the image's code segments.
bool executable_address(const Image& image, std::uint64_t address);

} // namespace mx::rt::macho
