// Deciding whether a bundle's executable can be loaded, from its bytes alone.
#include "plan.h"
#include "shown.h"

#include <algorithm>
#include <unistd.h>

namespace mx::macho {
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

bool plan_image(Bytes file, const ImportSources& sources,
                std::span<const std::string_view> entry_points, Plan& plan, std::string& why) {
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
    plan.entries.clear();
    bool any = false;
    std::string names;
    for (std::string_view name : entry_points) {
        std::optional<std::uint64_t> at = exported_symbol(image, "_" + std::string(name));
        if (at && !executable_address(image, *at)) at = std::nullopt;
        any = any || at;
        plan.entries.push_back(at);
        names += (names.empty() ? "" : " or ") + std::string(name);
    }
    if (!any) {
        why = "has no entry point (" + names + ")";
        return false;
    }
    return resolve_imports(image, plan.binds, sources, plan.bound, why);
}

} // namespace mx::macho
