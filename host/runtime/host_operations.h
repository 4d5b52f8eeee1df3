// The host operations by name, for a loader that binds a module's imports
// itself (names without the Mach-O leading underscore; function and data
// operations alike). Both tables are generated from the host header.
#pragma once

#include <span>

namespace mx::rt {

struct HostOperation {
    const char* name;
    void* address;
};

std::span<const HostOperation> object_operations(); // defined in libmaxapi
std::span<const HostOperation> audio_operations();  // defined in libmaxaudio

// The object library cannot call into the audio library (the audio library
// links the object library, not the other way round). So the audio library
// hands its table to the object library when it is loaded, and a loader in
// the object library reads it here: empty while no audio library is loaded.
void register_audio_operations(std::span<const HostOperation> table); // in libmaxapi
std::span<const HostOperation> registered_audio_operations();         // in libmaxapi

} // namespace mx::rt
