// Part of the audio library: hands its operation table to the object library
// as the audio library is loaded.
#include "host_operations_registry.h"

namespace {

[[maybe_unused]] const bool registered =
    (mx::rt::register_audio_operations(&mx::rt::audio_operations), true);

} // namespace
