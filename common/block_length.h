// How every kernel counts the samples of a block, and how a binding turns the
// host's frame count into one. Host-free: kernels and bindings both include it.
#pragma once

#include <cstdint>
#include <limits>

// Samples in one block: 0 .. INT32_MAX. Kernels treat a negative length as 0.
using block_length = std::int32_t;

// A perform routine's frame count as a block length: negative gives 0, and
// counts past INT32_MAX are held there.
constexpr block_length block_length_of(std::int64_t frames) {
    if (frames < 0) return 0;
    if (frames > std::numeric_limits<block_length>::max())
        return std::numeric_limits<block_length>::max();
    return static_cast<block_length>(frames);
}
