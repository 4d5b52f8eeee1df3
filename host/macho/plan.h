// Everything the loader decides about a bundle's executable before it maps
// anything or runs any of its code: the image read, its segments checked,
// its fixups decoded and every import bound to an address, or the reason to
// refuse it. Needs nothing but the file's bytes and the host's tables of
// what it may import (imports.h) and which entry points it calls.
#pragma once

#include "fixups.h"
#include "image.h"
#include "imports.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mx::macho {

struct Plan {
    Image image; // points into the file's bytes, which must outlive it
    std::vector<Rebase> rebases;
    std::vector<Bind> binds;
    std::vector<std::uintptr_t> bound; // one address per bind
    // One per entry point asked for, in order: its address in the file, when
    // the file exports it as code.
    std::vector<std::optional<std::uint64_t>> entries;
};

// False with the reason when the loader must refuse the file: among others
// when it exports none of `entry_points` (C names: "ext_main") as code.
bool plan_image(Bytes file, const ImportSources& sources,
                std::span<const std::string_view> entry_points, Plan& plan, std::string& why);

// True when `address` (of the file) lies in one of the image's code segments.
bool executable_address(const Image& image, std::uint64_t address);

} // namespace mx::macho
