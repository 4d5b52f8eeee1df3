// Baselines for the engine benchmark: a plain fill with -1 and a plain copy,
// with the same parameters as the engine's block routines.
#pragma once

#include <cstdint>

void selkin_plain_fill(float* out, std::int32_t n);
void selkin_plain_fill(double* out, std::int64_t n);
void selkin_plain_copy(const float* in, float* out, std::int32_t n);
void selkin_plain_copy(const double* in, double* out, std::int64_t n);
