// The host the Mach-O reader's fuzzer and its replay test plan against: the
// loader's core alone, with two small libraries under the names the kept
// inputs use (a Max host's), a lookup for more names and arm64 entries, so
// that a fuzzed bind reaches every kind of lookup. Nothing is mapped or run:
// the addresses are never called.
#pragma once

#include "macho/plan.h"

#include <string>
#include <string_view>

namespace mx::fuzz {

inline void never_called() {}

inline bool plan_fuzzed(macho::Bytes file, macho::Plan& plan, std::string& why) {
    static void* const address = macho::address_of(&never_called);
    static const macho::HostFunction object[] = {{"class_new", address}, {"post", address}};
    static const macho::HostFunction audio[] = {{"dsp_add", address}, {"z_dsp_setup", address}};
    static constexpr std::string_view object_names[] = {"MaxAPI"};
    static constexpr std::string_view audio_names[] = {"MaxAudioAPI"};
    static const macho::HostLibrary libraries[] = {{object_names, object, true},
                                                   {audio_names, audio, false}};
    static const macho::CFunction apple_arm64[] = {{"_class_new", address}, {"_post", nullptr}};
    static constexpr std::string_view entry_points[] = {"ext_main", "main"};
    macho::ImportSources sources;
    sources.libraries = libraries;
    sources.more = [](std::string_view symbol) { return symbol == "_more" ? address : nullptr; };
    sources.apple_arm64 = apple_arm64;
    return macho::plan_image(file, sources, entry_points, plan, why);
}

} // namespace mx::fuzz
