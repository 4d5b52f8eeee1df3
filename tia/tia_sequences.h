// The chip's fixed sequences, shared by the two generators.
#pragma once

#include <cstdint>

namespace tia_seq {

// Bit p is the value of the sequence at position p.
constexpr std::uint32_t poly4_mask = 0x6BC4u;     // 15 steps
constexpr std::uint32_t poly5_mask = 0x3D44E0CBu; // 31 steps

constexpr double output_scale = 0.00390625; // 1/256

constexpr bool poly4_bit(unsigned pos) {
    return ((poly4_mask >> pos) & 1u) != 0;
}
constexpr bool poly5_bit(unsigned pos) {
    return ((poly5_mask >> pos) & 1u) != 0;
}

} // namespace tia_seq
