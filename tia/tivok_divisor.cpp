#include "tivok_divisor.h"

#include <cmath>

double tivok_sample_rate_or_default(double host_rate) {
    return host_rate > 0.0 ? host_rate : 44100.0; // also catches NaN
}

namespace {

// The low 32 bits of x's whole part in two's complement; 0 for NaN and
// infinities.
std::uint32_t tivok_low32_of_whole(double x) {
    if (x >= 0.0 && x < 4294967296.0) return static_cast<std::uint32_t>(x); // every real rate
    if (!std::isfinite(x)) return 0;
    // fmod is exact, so this is the true whole part modulo 2^32.
    double r = std::fmod(std::trunc(x), 4294967296.0);
    if (r < 0.0) r += 4294967296.0;
    return static_cast<std::uint32_t>(r);
}

// x truncated toward zero, or 0 when that is NaN or outside the signed
// 32-bit range.
std::int32_t tivok_int32_or_zero(double x) {
    if (std::isnan(x)) return 0;
    const double t = std::trunc(x);
    if (t < -2147483648.0 || t > 2147483647.0) return 0;
    return static_cast<std::int32_t>(t);
}

} // namespace

std::uint16_t tivok_divisor(double sample_rate, double playback_rate) {
    const std::uint32_t s = tivok_low32_of_whole(sample_rate) << 8;
    // A rate of 0 would be 0 / 0: not a number, hence 0 (written out to keep
    // the division defined everywhere).
    const std::int32_t base32 =
        sample_rate == 0.0 ? 0 : tivok_int32_or_zero(static_cast<double>(s) / sample_rate);
    const auto base = static_cast<std::uint16_t>(static_cast<std::uint32_t>(base32) & 0xFFFFu);
    const std::int32_t d = tivok_int32_or_zero(static_cast<double>(base) * playback_rate);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(d) & 0xFFFFu);
}
