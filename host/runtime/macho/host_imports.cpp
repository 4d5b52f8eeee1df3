// What the Max host lets a bundle import and which entry points it calls:
// its object and audio operations, then the C library allow-list; on arm64
// the entries that read Apple's layout of variadic arguments.
#include "host_operations_registry.h"
#include "plan.h"
#if defined(__aarch64__)
#include "apple_arm64_variadic.h"
#endif

namespace mx::rt::macho {
namespace {

// The host's variadic operations, whose arguments Apple's arm64 convention
// lays out unlike Linux's (there every variadic argument goes on the stack,
// in 8-byte slots). The C library's such functions the loader knows itself.
constexpr std::string_view differ_on_arm64[] = {"_class_new", "_class_addmethod", "_object_post",
                                                "_dsp_add"};
constexpr std::string_view entry_points[] = {"ext_main", "main"};

} // namespace

ImportSources bundle_imports(std::string& audio_why) {
    ImportSources sources;
    sources.object = object_operations();
    sources.audio = registered_audio_operations(audio_why);
    sources.differ_on_arm64 = differ_on_arm64;
#if defined(__aarch64__)
    sources.apple_arm64_entries = apple_arm64_variadic_entries();
#endif
    return sources;
}

bool plan_load(Bytes file, Plan& plan, std::string& why) {
    std::string audio_why;
    const ImportSources sources = bundle_imports(audio_why);
    if (plan_image(file, sources, entry_points, plan, why)) return true;
    if (why.starts_with("imports what") && !audio_why.empty()) why += " (" + audio_why + ")";
    return false;
}

} // namespace mx::rt::macho
