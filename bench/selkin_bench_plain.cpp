// The baselines that the engine is measured against. They live in their own
// translation unit, as the engine does, so that each is reached through an
// ordinary call with the block size known only at run time, the way the host
// calls a perform routine: none can be inlined into the benchmark loop or
// specialised for the 64-sample vector. The plain loops are compiled with the
// project's flags, as the engine's baseline code is; the library copy is
// whatever the C library picks for this processor.
#include "selkin_bench_plain.h"

#include <cstddef>
#include <cstring>

namespace {

template <class T, class N> void fill_loop(T* out, N n) {
    for (N i = 0; i < n; ++i)
        out[i] = static_cast<T>(-1);
}

template <class T, class N> void copy_loop(const T* in, T* out, N n) {
    for (N i = 0; i < n; ++i)
        out[i] = in[i];
}

} // namespace

void selkin_plain_fill(float* out, std::int32_t n) {
    fill_loop(out, n);
}

void selkin_plain_fill(double* out, std::int64_t n) {
    fill_loop(out, n);
}

void selkin_plain_copy(const float* in, float* out, std::int32_t n) {
    copy_loop(in, out, n);
}

void selkin_plain_copy(const double* in, double* out, std::int64_t n) {
    copy_loop(in, out, n);
}

void selkin_library_copy(const float* in, float* out, std::int32_t n) {
    std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(float));
}

void selkin_library_copy(const double* in, double* out, std::int64_t n) {
    std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double));
}
