// The multiply-and-shift divisions of the jumping generator, over the whole
// range of counts one call can reach.
#include "tia_divide.h"

#include <gtest/gtest.h>

namespace {

TEST(TiaDivide, ConstantDivisorsBelow2To25) {
    for (std::uint32_t x = 0; x < (1u << 25); ++x) {
        ASSERT_EQ(Tia_div_quot<15>(x), x / 15) << x;
        ASSERT_EQ(Tia_div_quot<31>(x), x / 31) << x;
        ASSERT_EQ(Tia_div_quot<511>(x), x / 511) << x;
    }
    EXPECT_EQ(Tia_div_rem<511>(511 + 510), 510u);
}

TEST(TiaDivide, ReloadValuesBelow2To24) {
    // Every reload value against the counts just below and at each multiple,
    // where a too-large reciprocal would first show, and a dense low range.
    for (std::uint32_t n = 1; n < 256; ++n) {
        const std::uint64_t r = Tia_div_reciprocal(n);
        for (std::uint32_t x = 0; x < 70000; ++x)
            ASSERT_EQ(Tia_div_quot_by(x, r), x / n);
        for (std::uint32_t m = n; m < (1u << 24); m += n) {
            ASSERT_EQ(Tia_div_quot_by(m - 1, r), (m - 1) / n) << n << " " << m;
            ASSERT_EQ(Tia_div_quot_by(m, r), m / n) << n << " " << m;
        }
        ASSERT_EQ(Tia_div_quot_by((1u << 24) - 1, r), ((1u << 24) - 1) / n);
    }
    EXPECT_EQ(Tia_div_quot_by(12345, Tia_div_reciprocal(0)), 0u);
}

} // namespace
