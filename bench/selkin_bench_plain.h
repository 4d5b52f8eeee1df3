// Baselines for the engine benchmark, with the same parameters as the
// engine's block routines: a plain loop that fills with -1, a plain loop that
// copies, and the C library's copy.
#pragma once

#include <cstdint>

void selkin_plain_fill(float* out, std::int32_t n);
void selkin_plain_fill(double* out, std::int64_t n);
void selkin_plain_copy(const float* in, float* out, std::int32_t n);
void selkin_plain_copy(const double* in, double* out, std::int64_t n);
void selkin_library_copy(const float* in, float* out, std::int32_t n);
void selkin_library_copy(const double* in, double* out, std::int64_t n);
