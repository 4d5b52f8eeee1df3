// Where the audio library leaves its table of operations for the object
// library (host_operations.h).
#include "host_operations.h"

#include <atomic>

namespace mx::rt {
namespace {

std::atomic<const HostOperation*> g_audio_table{nullptr};
std::atomic<std::size_t> g_audio_count{0};

} // namespace

void register_audio_operations(std::span<const HostOperation> table) {
    g_audio_count.store(0, std::memory_order_relaxed);
    g_audio_table.store(table.data(), std::memory_order_relaxed);
    g_audio_count.store(table.size(), std::memory_order_release);
}

std::span<const HostOperation> registered_audio_operations() {
    const std::size_t count = g_audio_count.load(std::memory_order_acquire);
    return {g_audio_table.load(std::memory_order_relaxed), count};
}

} // namespace mx::rt
