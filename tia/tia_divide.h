// Division of the step and event counts of one generator call (below 2^25)
// as a multiply and a shift, for the jumping generator.
//
// With M = ceil(2^S / d), floor(x * M / 2^S) = floor(x / d) as long as the
// excess x * (M - 2^S / d) / 2^S, which is below x / 2^S, stays under 1/d:
// then it cannot carry x / d past the next whole number, whose distance is
// at least 1/d. S = 40 covers x < 2^25 for every d up to 1023; S = 32 covers
// x < 2^24 for d up to 255, the reload values.
#pragma once

#include <cstdint>

template <std::uint32_t D>
constexpr std::uint64_t Tia_div_magic = ((std::uint64_t{1} << 40) + D - 1) / D;

// x / D and x % D for x below 2^25.
template <std::uint32_t D> constexpr std::uint32_t Tia_div_quot(std::uint32_t x) {
    return static_cast<std::uint32_t>((std::uint64_t{x} * Tia_div_magic<D>) >> 40);
}
template <std::uint32_t D> constexpr std::uint32_t Tia_div_rem(std::uint32_t x) {
    return x - D * Tia_div_quot<D>(x);
}

// ceil(2^32 / n) for a divisor n from 1 to 255; 0 for n = 0, which makes
// every quotient 0.
constexpr std::uint64_t Tia_div_reciprocal(std::uint32_t n) {
    return n == 0 ? 0 : ((std::uint64_t{1} << 32) + n - 1) / n;
}

// x / n for x below 2^24, given Tia_div_reciprocal(n).
constexpr std::uint32_t Tia_div_quot_by(std::uint32_t x, std::uint64_t recip) {
    return static_cast<std::uint32_t>((std::uint64_t{x} * recip) >> 32);
}
