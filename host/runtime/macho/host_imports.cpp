// What the Max host lets a bundle import and which entry points it calls:
// its object and audio operations, then the C library allow-list; on arm64
// the entries that read Apple's layout of variadic arguments.
#include "host_imports.h"
#include "apple_arm64_variadic.h"
#include "host_operations_registry.h"

namespace mx::rt::macho {
namespace {

using mx::macho::HostFunction;

constexpr std::string_view entry_points[] = {"ext_main", "main"};
constexpr std::string_view object_library[] = {"MaxAPI"};
constexpr std::string_view audio_library[] = {"MaxAudioAPI", "MaxAudio"};

std::vector<HostFunction> in_loader_terms(std::span<const HostOperation> operations) {
    std::vector<HostFunction> functions;
    functions.reserve(operations.size());
    for (const HostOperation& op : operations)
        functions.push_back({op.name, op.address});
    return functions;
}

} // namespace

BundleImports::BundleImports(std::string& audio_why)
    : object_(in_loader_terms(object_operations())),
      audio_(in_loader_terms(registered_audio_operations(audio_why))),
      libraries_{{object_library, object_, true}, {audio_library, audio_, false}} {
    sources_.libraries = libraries_;
    sources_.apple_arm64 = apple_arm64_variadic_entries();
}

bool plan_load(mx::macho::Bytes file, mx::macho::Plan& plan, std::string& why) {
    std::string audio_why;
    const BundleImports imports(audio_why);
    if (mx::macho::plan_image(file, imports.sources(), entry_points, plan, why)) return true;
    if (why.starts_with("imports what") && !audio_why.empty()) why += " (" + audio_why + ")";
    return false;
}

} // namespace mx::rt::macho
