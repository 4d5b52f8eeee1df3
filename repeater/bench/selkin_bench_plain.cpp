// The plain fill and copy that the engine is measured against. They live in
// their own translation unit, as the engine does, so that both are reached
// through an ordinary call with the block size known only at run time, the
// way the host calls a perform routine: neither can be inlined into the
// benchmark loop or specialised for the 64-sample vector.
#include "selkin_bench_plain.h"

#include <algorithm>
#include <cstring>

void selkin_plain_fill(float* out, std::int32_t n) {
    std::fill(out, out + n, -1.0f);
}

void selkin_plain_fill(double* out, std::int64_t n) {
    std::fill(out, out + n, -1.0);
}

void selkin_plain_copy(const float* in, float* out, std::int32_t n) {
    std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(float));
}

void selkin_plain_copy(const double* in, double* out, std::int64_t n) {
    std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double));
}
