// How tivok~ turns the host's sample rate and its playback rate into the
// generator's 8.8 fixed-point divisor (steps per output sample). Pure
// functions, no host. Every conversion is defined for any double input.
#pragma once

#include <cstdint>

// The sample rate the object keeps: the host's value, or 44100 Hz when that
// is 0, negative or not a number.
double tivok_sample_rate_or_default(double host_rate);

// base = trunc((trunc(sample_rate) << 8, in 32 bits) / sample_rate), which is
// 256 for every whole rate from 1 to 16777215 Hz and less for a rate with a
// fraction (44100.5 Hz gives 255); divisor = low 16 bits of
// trunc(base * playback_rate) as a signed 32-bit integer.
// Defined conversions: a product (or quotient) that is NaN or outside the
// signed 32-bit range counts as 0; a sample rate contributes the low 32 bits
// of its whole part in two's complement (0 for NaN and infinities), so rates
// beyond the 32-bit range wrap instead of being undefined.
std::uint16_t tivok_divisor(double sample_rate, double playback_rate);
