// Mapping a planned image, applying its fixups, protecting its segments and
// running its initialisers.
#include "mapping.h"
#include "c_library.h"
#include "shown.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// The process's environment, handed to each initialiser as its envp.
extern char** environ;

namespace mx::macho {
namespace {

// Translates Mach-O vm_prot bits into mmap's PROT_* bits one by one: read and execute give
// PROT_READ | PROT_EXEC.
int protection_of(std::uint32_t vm) {
    return ((vm & vm_prot_read) ? PROT_READ : 0) | ((vm & vm_prot_write) ? PROT_WRITE : 0) |
           ((vm & vm_prot_execute) ? PROT_EXEC : 0);
}

// Rounds up to whole pages of this machine: with 4096-byte pages, 5000 becomes 8192, 4096 stays
// 4096 and 0 stays 0.
std::uint64_t page_round(std::uint64_t n) {
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

using Initialiser = void (*)(int argc, const char** argv, char** envp, const char** apple,
                             const void* vars);

// The initialisers' addresses in the mapped image, in order; false when one
// points outside the image's code.
bool initialisers_of(const Image& image, const std::uint8_t* base, std::vector<std::uintptr_t>& out,
                     std::string& why) {
    for (const InitialiserTable& table : image.initialisers) {
        // Entries are 4-byte offsets or 8-byte pointers. A tail shorter than one step is skipped:
        // a pointer table of 20 bytes is read at 0 and 8 only.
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
                // The pointer has already been rebased by the slide (map_plan runs this after its
                // rebases), so subtracting the mapped base and adding image.base turns it back
                // into a file address to check.
                target = pointer - reinterpret_cast<std::uintptr_t>(base) + image.base;
            }
            if (!executable_address(image, target)) {
                why = "an initialiser points outside the bundle's code";
                return false;
            }
            // The checked file address, moved back into the mapping.
            out.push_back(reinterpret_cast<std::uintptr_t>(base) + (target - image.base));
        }
    }
    return true;
}
} // namespace

bool map_plan(const Plan& plan, std::uintptr_t& slide, std::string& why) {
    const Image& image = plan.image;

    // Whole pages, so that munmap and the last segment's page-rounded mprotect stay inside this
    // one reservation.
    const std::size_t length = page_round(image.span);
    // A single zero-filled read-write region for the whole span: gaps between segments stay zero.
    void* region = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) {
        why = "cannot reserve " + std::to_string(length) + " bytes for it";
        return false;
    }
    auto* base = static_cast<std::uint8_t*>(region);
    // Only mapped segments are addressed: fixups land in them alone (fixups.h).
    auto at = [&](std::size_t segment, std::uint64_t offset) {
        return base + (image.segments[segment].vmaddr - image.base) + offset;
    };
    for (std::size_t i = 0; i < image.segments.size(); ++i) {
        const Segment& s = image.segments[i];
        // Only filesize bytes are copied. The rest of vmsize keeps the mapping's zeros.
        if (s.mapped) std::memcpy(at(i, 0), image.file.data() + s.fileoff, s.filesize);
    }
    // Unsigned arithmetic, so it wraps when base lies below image.base; adding it to a file
    // address still gives the memory address.
    slide = reinterpret_cast<std::uintptr_t>(base) - image.base;
    // Each rebased slot holds a file address, which the slide moves into the mapping.
    for (const Rebase& r : plan.rebases) {
        std::uintptr_t word = 0;
        std::memcpy(&word, at(r.segment, r.offset), 8);
        word += slide;
        std::memcpy(at(r.segment, r.offset), &word, 8);
    }
    // bound[i] belongs to binds[i]. A missing weak import is written as 0.
    for (std::size_t i = 0; i < plan.binds.size(); ++i)
        std::memcpy(at(plan.binds[i].segment, plan.binds[i].offset), &plan.bound[i], 8);
    std::vector<std::uintptr_t> initialisers;
    // Checked before any protection changes or code runs. On failure the whole region is released.
    if (!initialisers_of(image, base, initialisers, why)) {
        munmap(region, length);
        return false;
    }
    // Only now, once every fixup is written, does each segment lose write access where it must,
    // __DATA_CONST included.
    for (std::size_t i = 0; i < image.segments.size(); ++i) {
        const Segment& s = image.segments[i];
        if (s.mapped && s.vmsize != 0 &&
            mprotect(at(i, 0), page_round(s.vmsize), protection_of(s.final_protection())) != 0) {
            munmap(region, length);
            why = "cannot protect segment " + shown(s.name);
            return false;
        }
    }

    // From here on the image's code runs, and it stays mapped. dyld passes
    // initialisers five arguments: argc, argv, envp, apple strings, vars.
    prepare_stack_guard();
    // One empty, null-terminated list serves as both argv (with argc 0) and the apple strings. It
    // is static so that it outlives the calls.
    static const char* no_arguments[] = {nullptr};
    for (std::uintptr_t f : initialisers)
        reinterpret_cast<Initialiser>(f)(0, no_arguments, environ, no_arguments, nullptr);
    return true;
}

} // namespace mx::macho
