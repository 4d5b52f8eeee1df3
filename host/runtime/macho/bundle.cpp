// The bundle loader: reads the executable, refuses what it cannot run, binds
// every import (lazy ones too) before mapping anything (plan.h), then maps the
// segments, applies the fixups, gives each segment its final protection (code
// is never writable once it can run) and calls the initialisers.
#include "bundle.h"
#include "c_library.h"
#include "info_plist.h"
#include "plan.h"
#include "shown.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace mx::rt::macho {

struct LoadedBundle {
    std::uintptr_t ext_main = 0;
    std::uintptr_t main = 0;
};

namespace {

constexpr std::uint64_t largest_executable = std::uint64_t{256} << 20;
constexpr std::uint64_t largest_info_plist = std::uint64_t{1} << 20;

// What a file that is not a regular one is, in a user's words.
const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Reads a whole regular file of at most `largest` bytes. Opening never waits
// (a named pipe is refused, not read) and the file is checked on the open
// descriptor, so what was checked is what is read.
bool read_file(const std::filesystem::path& path, std::uint64_t largest,
               std::vector<std::uint8_t>& bytes, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        why = "cannot read " + path.generic_string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool fine = fstat(fd, &st) == 0;
    if (fine && !S_ISREG(st.st_mode)) {
        why = path.generic_string() + " is " + kind_of(st.st_mode) + ", not a file";
        fine = false;
    } else if (fine && static_cast<std::uint64_t>(st.st_size) > largest) {
        why = path.generic_string() + " is larger than " + std::to_string(largest >> 20) + " MiB";
        fine = false;
    } else if (fine) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (fine && got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                why = "cannot read " + path.generic_string() + ": " +
                      (n < 0 ? std::strerror(errno) : "it shrank while it was read");
                fine = false;
            } else {
                got += static_cast<std::size_t>(n);
            }
        }
    } else {
        why = "cannot read " + path.generic_string() + ": " + std::strerror(errno);
    }
    close(fd);
    return fine;
}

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

int protection_of(std::uint32_t vm) {
    return ((vm & vm_prot_read) ? PROT_READ : 0) | ((vm & vm_prot_write) ? PROT_WRITE : 0) |
           ((vm & vm_prot_execute) ? PROT_EXEC : 0);
}

std::uint64_t page_round(std::uint64_t n) {
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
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
    if (!executable_path(bundle, executable, why) ||
        !read_file(executable, largest_executable, file, why) || !plan_load(file, plan, why))
        return nullptr;
    const Image& image = plan.image;

    const std::size_t length = page_round(image.span);
    void* region = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) {
        why = "cannot reserve " + std::to_string(length) + " bytes for it";
        return nullptr;
    }
    auto* base = static_cast<std::uint8_t*>(region);
    // Only mapped segments are addressed: fixups land in them alone (fixups.h).
    auto at = [&](std::size_t segment, std::uint64_t offset) {
        return base + (image.segments[segment].vmaddr - image.base) + offset;
    };
    for (std::size_t i = 0; i < image.segments.size(); ++i) {
        const Segment& s = image.segments[i];
        if (s.mapped) std::memcpy(at(i, 0), image.file.data() + s.fileoff, s.filesize);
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
        if (s.mapped && s.vmsize != 0 &&
            mprotect(at(i, 0), page_round(s.vmsize), protection_of(s.final_protection())) != 0) {
            munmap(region, length);
            why = "cannot protect segment " + shown(s.name);
            return nullptr;
        }
    }

    // From here on the bundle's code runs, and it stays mapped. dyld passes
    // initialisers five arguments: argc, argv, envp, apple strings, vars.
    prepare_stack_guard();
    static const char* no_arguments[] = {nullptr};
    for (std::uintptr_t f : initialisers)
        reinterpret_cast<Initialiser>(f)(0, no_arguments, environ, no_arguments, nullptr);
    return &remember(plan.ext_main ? *plan.ext_main + slide : 0,
                     plan.main ? *plan.main + slide : 0);
}

void* bundle_entry(const LoadedBundle* bundle, const char* name) {
    const std::uintptr_t address = std::strcmp(name, "ext_main") == 0 ? bundle->ext_main
                                   : std::strcmp(name, "main") == 0   ? bundle->main
                                                                      : 0;
    return reinterpret_cast<void*>(address);
}

} // namespace mx::rt::macho
