// The bundle loader: finds the executable through Info.plist, reads it,
// refuses what it cannot run and binds every import (lazy ones too) against
// the Max host's tables before mapping anything (plan.h, host_imports.cpp),
// then maps it and runs its initialisers (mapping.h).
#include "bundle.h"
#include "host_imports.h"
#include "info_plist.h"
#include "macho/files.h"
#include "macho/mapping.h"
#include "macho/plan.h"
#include "macho/shown.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <new>

namespace mx::rt::macho {

using namespace mx::macho;

struct LoadedBundle {
    std::uintptr_t ext_main = 0;
    std::uintptr_t main = 0;
};

namespace {

constexpr std::uint64_t largest_info_plist = std::uint64_t{1} << 20;

// A file of the bundle, with every symbolic link on its way resolved; it must
// still lie inside the bundle (a link may point elsewhere in it, never out).
bool inside_bundle(const std::filesystem::path& bundle, const std::filesystem::path& file,
                   std::filesystem::path& resolved, std::string& why) {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::canonical(bundle, ec);
    if (!ec) resolved = std::filesystem::canonical(file, ec);
    if (ec) {
        why = "cannot read " + file.generic_string() + ": " + ec.message();
        return false;
    }
    const std::filesystem::path relative = resolved.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") {
        why = file.generic_string() + " is a symbolic link leading outside the bundle";
        return false;
    }
    return true;
}

// The executable inside the bundle. Its name comes from the bundle's own
// files, so it must be a plain file name inside Contents/MacOS.
bool executable_path(const std::filesystem::path& bundle, std::filesystem::path& out,
                     std::string& why) {
    std::filesystem::path plist;
    std::vector<std::uint8_t> text;
    if (!inside_bundle(bundle, bundle / "Contents" / "Info.plist", plist, why) ||
        !read_file(plist, largest_info_plist, text, why)) {
        why = "not a bundle: " + why;
        return false;
    }
    const std::optional<std::string> name = bundle_executable(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), why);
    if (!name) return false;
    if (name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        why = "Info.plist's CFBundleExecutable \"" + shown(*name) + "\" is not a file name";
        return false;
    }
    return inside_bundle(bundle, bundle / "Contents" / "MacOS" / *name, out, why);
}

// Loaded bundles live as long as the process; their list has its own lock,
// whoever calls.
LoadedBundle& remember(std::uintptr_t ext_main, std::uintptr_t main) {
    static std::mutex lock;
    static std::deque<LoadedBundle> loaded;
    std::lock_guard<std::mutex> hold(lock);
    return loaded.emplace_back(LoadedBundle{ext_main, main});
}

} // namespace

LoadedBundle* load_bundle(const std::filesystem::path& bundle, std::string& why) {
    std::filesystem::path executable;
    std::vector<std::uint8_t> file;
    Plan plan;
    try {
        if (!executable_path(bundle, executable, why) ||
            !read_file(executable, largest_executable, file, why) || !plan_load(file, plan, why))
            return nullptr;
    } catch (const std::bad_alloc&) {
        // Reading a large file's lists: the caller names the bundle.
        why = "out of memory reading it";
        return nullptr;
    }
    std::uintptr_t slide = 0;
    if (!map_plan(plan, slide, why)) return nullptr;
    const auto at = [&](std::size_t i) {
        return plan.entries[i] ? *plan.entries[i] + slide : std::uintptr_t{0};
    };
    return &remember(at(0), at(1));
}

void* bundle_entry(const LoadedBundle* bundle, const char* name) {
    const std::uintptr_t address = std::strcmp(name, "ext_main") == 0 ? bundle->ext_main
                                   : std::strcmp(name, "main") == 0   ? bundle->main
                                                                      : 0;
    return reinterpret_cast<void*>(address);
}

} // namespace mx::rt::macho
