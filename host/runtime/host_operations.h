// The host's operations by name, as modules that are not linked against the
// host libraries (macOS bundles loaded here) look them up: the object
// library's operations and the audio library's.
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
