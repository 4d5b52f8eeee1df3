// How the object library finds the audio library's operation table: the
// object library cannot link the audio library (which links it), so the
// audio library registers its table when it is loaded.
#pragma once

#include "host_operations.h"

#include <string>

namespace mx::rt {

using OperationTable = std::span<const HostOperation> (*)();

// Called once by the audio library as it is loaded.
void register_audio_operations(OperationTable table);

// The audio library's table; loads the audio library (from beside the object
// library) when the program has not. Empty, with the reason in `why`, when it
// cannot be loaded.
std::span<const HostOperation> registered_audio_operations(std::string& why);

} // namespace mx::rt
