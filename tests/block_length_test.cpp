// A host's frame count as the block length every kernel takes.
#include "block_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(BlockLength, FrameCountsAreHeldToTheRange) {
    // top is the largest block_length: frame counts above it, such as top + 1 or 2^40, are
    // expected to give top, and any count at or below zero gives 0.
    constexpr block_length top = std::numeric_limits<block_length>::max();
    const struct {
        // Held as int64 so that the cases can go past top and reach both 64-bit extremes.
        std::int64_t frames;
        block_length length;
    } cases[] = {
        {std::numeric_limits<std::int64_t>::min(), 0},
        {-5, 0},
        {0, 0},
        {1, 1},
        {64, 64},
        {top, top},
        {std::int64_t{top} + 1, top},
        {std::int64_t{1} << 40, top},
        {std::numeric_limits<std::int64_t>::max(), top},
    };
    for (const auto& c : cases)
        EXPECT_EQ(block_length_of(c.frames), c.length) << c.frames;
}

} // namespace
