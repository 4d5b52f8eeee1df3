// Deciding whether a bundle's executable can be loaded, from its bytes alone.
#include "plan.h"
#include "host_operations_registry.h"
#include "imports.h"
#include "shown.h"

#include <algorithm>
#include <unistd.h>

namespace mx::rt::macho {
namespace {

// No segment both writable and executable; each starts on a page of this
// machine (else it could not have its own protection: a bundle aligned to
// 16 KiB cannot run faithfully where pages are 64 KiB); no two mapped
// segments overlap (sorted by address, each compared with the furthest end
// before it).
bool check_segments(const Image& image, std::string& why) {
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::vector<const Segment*> mapped;
    for (const Segment& s : image.segments) {
        if (!s.mapped) continue;
        if (s.vmaddr % page != 0) {
            why = "segment " + shown(s.name) + " does not start on a page of this machine (" +
                  std::to_string(page) + " bytes), so it cannot have its own protection";
            return false;
        }
        if ((s.protection & vm_prot_write) && (s.protection & vm_prot_execute)) {
            why = "segment " + shown(s.name) + " is both writable and executable";
            return false;
        }
        if (s.vmsize != 0) mapped.push_back(&s);
    }
    std::sort(mapped.begin(), mapped.end(),
              [](const Segment* a, const Segment* b) { return a->vmaddr < b->vmaddr; });
    const Segment* furthest = nullptr;
    for (const Segment* s : mapped) {
        if (furthest && s->vmaddr < furthest->vmaddr + furthest->vmsize) {
            why = "segments " + shown(furthest->name) + " and " + shown(s->name) + " overlap";
            return false;
        }
        if (!furthest || s->vmaddr + s->vmsize > furthest->vmaddr + furthest->vmsize) furthest = s;
    }
    return true;
}

} // namespace

bool executable_address(const Image& image, std::uint64_t address) {
    for (const Segment& s : image.segments)
        if (s.mapped && (s.protection & vm_prot_execute) && address >= s.vmaddr &&
            address - s.vmaddr < s.vmsize)
            return true;
    return false;
}

bool plan_load(Bytes file, Plan& plan, std::string& why) {
    Image& image = plan.image;
    if (!read_image(file, image, why) || !check_segments(image, why)) return false;
    if (!read_rebases(image, plan.rebases, why) ||
        !read_binds(image, image.bind, "bind", plan.binds, why) ||
        !read_binds(image, image.lazy_bind, "lazy bind", plan.binds, why))
        return false;
    Cursor weak = cursor_at(image.weak_bind, 0);
    if (!done(weak) && read_byte(weak) != bind_done) {
        why = "has weak definitions to coalesce, which this loader does not support";
        return false;
    }
    if (!check_every_import_bound(image, plan.binds, why)) return false;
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

} // namespace mx::rt::macho
