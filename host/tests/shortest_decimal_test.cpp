// The host prints floats with its own shortest-text routine (the web build's
// C++ library has no floating-point to_chars): here it must print exactly
// what this build's std::to_chars prints, for edge values and for doubles of
// every exponent.
#include "shortest_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

std::string library_text(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("(error)");
}

TEST(ShortestDecimal, EdgeValuesAsTheLibraryPrintsThem) {
    const double cases[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        0.1,
        1.0 / 3.0,
        2.0 / 3.0,
        100.0,
        1e15,
        1e16,
        1e17,
        123456.0,
        1234567.0,
        1e20,
        1e21,
        1e22,
        1e23,
        1e-5,
        1e-6,
        1e-7,
        0.001,
        0.0001,
        5e-324,
        2.2250738585072014e-308,
        2.225073858507201e-308,
        1.7976931348623157e308,
        9007199254740992.0,
        9007199254740993.0,
        4.35,
        0.3,
        2.5e-5,
        123.456,
        1e100,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : cases)
        EXPECT_EQ(mx::rt::shortest_decimal(v), library_text(v)) << v;
}

// Bit patterns drawn uniformly cover every exponent; numbers with few
// digits (a patch's usual "0.8", "2000.") cover the plain form.
TEST(ShortestDecimal, RandomDoublesAsTheLibraryPrintsThem) {
    std::mt19937_64 draw(20261217);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::bit_cast<double>(draw());
        ASSERT_EQ(mx::rt::shortest_decimal(v), library_text(v)) << i;
        const double few =
            static_cast<double>(static_cast<std::int64_t>(draw() % 2000001) - 1000000) /
            static_cast<double>(1u << (draw() % 20));
        ASSERT_EQ(mx::rt::shortest_decimal(few), library_text(few)) << i;
    }
}

} // namespace
