// The chip's fixed sequences, shared by the two generators.
#pragma once

#include <cstdint>

// Bit p is the value of the sequence at position p.
constexpr std::uint32_t Tia_poly4_mask = 0x6BC4u;     // 15 steps
constexpr std::uint32_t Tia_poly5_mask = 0x3D44E0CBu; // 31 steps

constexpr double Tia_output_scale = 0.00390625; // 1/256

constexpr bool Tia_poly4_bit(unsigned pos) {
    return ((Tia_poly4_mask >> pos) & 1u) != 0;
}
constexpr bool Tia_poly5_bit(unsigned pos) {
    return ((Tia_poly5_mask >> pos) & 1u) != 0;
}
