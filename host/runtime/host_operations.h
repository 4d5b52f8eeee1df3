// The host operations by name, for a loader that binds a module's imports
// itself (names without the Mach-O leading underscore). Both tables are
// generated from the host header.
#pragma once

#include <span>

namespace mx::rt {

struct HostOperation {
    const char* name;
    void* address;
};
std::span<const HostOperation> object_operations(); // defined in libmaxapi
std::span<const HostOperation> audio_operations();  // defined in libmaxaudio
} // namespace mx::rt
