// The bundle loader: reads the executable, refuses what it cannot run, binds
// every import (lazy ones too) before mapping anything, then maps the
// segments, applies the fixups, gives each segment its final protection (code
// is never writable once it can run) and calls the initialisers.
#include "bundle.h"
#include "c_library.h"
#include "fixups.h"
#include "format.h"
#include "host_operations_registry.h"
#include "image.h"
#include "imports.h"
#include "info_plist.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

extern char** environ;

namespace mx::rt::macho {

struct LoadedBundle {
    std::uintptr_t ext_main = 0;
    std::uintptr_t main = 0;
};

namespace {

constexpr std::uintmax_t largest_executable = std::uintmax_t{256} << 20;

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
               std::string& why) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "cannot read " + path.generic_string() + ": " + ec.message();
        return false;
    }
    if (size > largest_executable) {
        why = path.generic_string() + " is larger than 256 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        why = "cannot read " + path.generic_string();
        return false;
    }
    return true;
}

// The executable inside the bundle. Its name comes from the bundle's own
// files, so it must be a plain file name inside Contents/MacOS.
bool executable_path(const std::filesystem::path& bundle, std::filesystem::path& out,
                     std::string& why) {
    const std::filesystem::path plist = bundle / "Contents" / "Info.plist";
    std::vector<std::uint8_t> text;
    if (!read_file(plist, text, why)) {
        why = "not a bundle: " + why;
        return false;
    }
    const std::optional<std::string> name = bundle_executable(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), why);
    if (!name) return false;
    if (name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        why = "Info.plist's CFBundleExecutable \"" + *name + "\" is not a file name";
        return false;
    }
    out = bundle / "Contents" / "MacOS" / *name;
    return true;
}

bool in_segment(const Segment& s, std::uint64_t offset) {
    return offset <= s.vmsize && s.vmsize - offset >= 8;
}

// Every fixup must land on a word inside a writable segment: writing into
// code would need code that is writable.
template <class Fixups>
bool check_targets(const Image& image, const Fixups& fixups, std::string& why) {
    for (const auto& f : fixups) {
        const Segment& s = image.segments[f.segment];
        if (!in_segment(s, f.offset)) {
            why = "a fixup lies outside segment " + s.name;
            return false;
        }
        if (!(s.protection & vm_prot_write)) {
            why = "has text relocations (fixups in the read-only segment " + s.name +
                  "), which this loader does not support";
            return false;
        }
    }
    return true;
}

bool check_segments(const Image& image, std::string& why) {
    for (const Segment& s : image.segments) {
        if ((s.protection & vm_prot_write) && (s.protection & vm_prot_execute)) {
            why = "segment " + s.name + " is both writable and executable";
            return false;
        }
        for (const Segment& t : image.segments)
            if (&s != &t && s.vmaddr < t.vmaddr + t.vmsize && t.vmaddr < s.vmaddr + s.vmsize) {
                why = "segments " + s.name + " and " + t.name + " overlap";
                return false;
            }
    }
    return true;
}

bool executable_address(const Image& image, std::uint64_t address) {
    for (const Segment& s : image.segments)
        if ((s.protection & vm_prot_execute) && address >= s.vmaddr &&
            address - s.vmaddr < s.vmsize)
            return true;
    return false;
}

int protection_of(std::uint32_t vm) {
    return ((vm & vm_prot_read) ? PROT_READ : 0) | ((vm & vm_prot_write) ? PROT_WRITE : 0) |
           ((vm & vm_prot_execute) ? PROT_EXEC : 0);
}

std::uint64_t page_round(std::uint64_t n) {
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

struct Plan {
    Image image;
    std::vector<Rebase> rebases;
    std::vector<Bind> binds;
    std::vector<std::uintptr_t> bound; // one address per bind
    std::optional<std::uint64_t> ext_main, main;
};

// Everything that can refuse a bundle, before anything is mapped or run.
bool plan_load(const std::vector<std::uint8_t>& file, Plan& plan, std::string& why) {
    Image& image = plan.image;
    if (!read_image(file, image, why) || !check_segments(image, why)) return false;
    if (!read_rebases(image, plan.rebases, why) ||
        !read_binds(image, image.bind, plan.binds, why) ||
        !read_binds(image, image.lazy_bind, plan.binds, why))
        return false;
    if (!image.weak_bind.empty() && image.weak_bind.front() != bind_done) {
        why = "has weak definitions to coalesce, which this loader does not support";
        return false;
    }
    if (!check_targets(image, plan.rebases, why) || !check_targets(image, plan.binds, why))
        return false;
    plan.ext_main = exported_symbol(image, "_ext_main");
    plan.main = exported_symbol(image, "_main");
    for (auto* entry : {&plan.ext_main, &plan.main})
        if (*entry && !executable_address(image, **entry)) *entry = std::nullopt;
    if (!plan.ext_main && !plan.main) {
        why = "has no entry point (ext_main or main)";
        return false;
    }
    std::string audio_why;
    ImportSources sources{object_operations(), registered_audio_operations(audio_why)};
    if (!resolve_imports(image, plan.binds, sources, plan.bound, why)) {
        if (!audio_why.empty()) why += " (" + audio_why + ")";
        return false;
    }
    return true;
}

using Initialiser = void (*)(int argc, const char** argv, char** envp, const char** apple,
                             const void* vars);

// The initialisers' addresses in the mapped image, in order; false when one
// points outside the bundle's code.
bool initialisers_of(const Image& image, const std::uint8_t* base, std::vector<std::uintptr_t>& out,
                     std::string& why) {
    for (const InitialiserTable& table : image.initialisers) {
        const std::uint64_t step = table.offsets ? 4 : 8;
        for (std::uint64_t at = 0; at + step <= table.size; at += step) {
            const std::uint8_t* word = base + (table.vmaddr - image.base) + at;
            std::uint64_t target = 0; // as an address of the file
            if (table.offsets) {
                std::uint32_t offset = 0;
                std::memcpy(&offset, word, 4);
                target = image.base + offset;
            } else {
                std::uintptr_t pointer = 0;
                std::memcpy(&pointer, word, 8);
                target = pointer - reinterpret_cast<std::uintptr_t>(base) + image.base;
            }
            if (!executable_address(image, target)) {
                why = "an initialiser points outside the bundle's code";
                return false;
            }
            out.push_back(reinterpret_cast<std::uintptr_t>(base) + (target - image.base));
        }
    }
    return true;
}

} // namespace

LoadedBundle* load_bundle(const std::filesystem::path& bundle, std::string& why) {
    std::filesystem::path executable;
    std::vector<std::uint8_t> file;
    Plan plan;
    if (!executable_path(bundle, executable, why) || !read_file(executable, file, why) ||
        !plan_load(file, plan, why))
        return nullptr;
    const Image& image = plan.image;

    const std::size_t length = page_round(image.span);
    void* region =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        why = "cannot reserve " + std::to_string(length) + " bytes for it";
        return nullptr;
    }
    auto* base = static_cast<std::uint8_t*>(region);
    auto at = [&](std::size_t segment, std::uint64_t offset) {
        return base + (image.segments[segment].vmaddr - image.base) + offset;
    };
    for (std::size_t i = 0; i < image.segments.size(); ++i) {
        const Segment& s = image.segments[i];
        std::memcpy(at(i, 0), image.file.data() + s.fileoff, s.filesize);
    }
    const std::uintptr_t slide = reinterpret_cast<std::uintptr_t>(base) - image.base;
    for (const Rebase& r : plan.rebases) {
        std::uintptr_t word = 0;
        std::memcpy(&word, at(r.segment, r.offset), 8);
        word += slide;
        std::memcpy(at(r.segment, r.offset), &word, 8);
    }
    for (std::size_t i = 0; i < plan.binds.size(); ++i)
        std::memcpy(at(plan.binds[i].segment, plan.binds[i].offset), &plan.bound[i], 8);
    std::vector<std::uintptr_t> initialisers;
    if (!initialisers_of(image, base, initialisers, why)) {
        munmap(region, length);
        return nullptr;
    }
    for (std::size_t i = 0; i < image.segments.size(); ++i) {
        const Segment& s = image.segments[i];
        if (s.vmsize != 0 &&
            mprotect(at(i, 0), page_round(s.vmsize), protection_of(s.final_protection())) != 0) {
            munmap(region, length);
            why = "cannot protect segment " + s.name;
            return nullptr;
        }
    }

    // From here on the bundle's code runs, and it stays mapped. dyld passes
    // initialisers five arguments: argc, argv, envp, apple strings, vars.
    prepare_stack_guard();
    static const char* no_arguments[] = {nullptr};
    for (std::uintptr_t f : initialisers)
        reinterpret_cast<Initialiser>(f)(0, no_arguments, environ, no_arguments, nullptr);
    // Loaded bundles live as long as the process (callers hold the host's load lock).
    static std::deque<LoadedBundle> loaded;
    LoadedBundle& entries = loaded.emplace_back();
    if (plan.ext_main) entries.ext_main = *plan.ext_main + slide;
    if (plan.main) entries.main = *plan.main + slide;
    return &entries;
}

void* bundle_entry(const LoadedBundle* bundle, const char* name) {
    const std::uintptr_t address = std::strcmp(name, "ext_main") == 0 ? bundle->ext_main
                                   : std::strcmp(name, "main") == 0   ? bundle->main
                                                                      : 0;
    return reinterpret_cast<void*>(address);
}

} // namespace mx::rt::macho
