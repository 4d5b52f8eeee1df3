// A few samples at a time, for the repeat engine's two hot loops (looking for
// the next frame boundary, and writing counter runs). Uses the vector types
// that GCC and Clang provide (a language extension, no library), so these
// loops compile to SIMD instructions at every optimisation level instead of
// depending on what the auto-vectoriser makes of a plain loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// 16 bytes: one SSE / NEON register, the width every 64-bit target has.
typedef float selkin_f32x4 __attribute__((vector_size(16)));
typedef double selkin_f64x2 __attribute__((vector_size(16)));
typedef float selkin_f32x2 __attribute__((vector_size(8)));

template <class T> struct selkin_lanes;
template <> struct selkin_lanes<float> {
    using vec = selkin_f32x4;
    static constexpr std::size_t width = 4;
    static constexpr vec iota = {0.0f, 1.0f, 2.0f, 3.0f};
};
template <> struct selkin_lanes<double> {
    using vec = selkin_f64x2;
    static constexpr std::size_t width = 2;
    static constexpr vec iota = {0.0, 1.0};
};

template <class T> inline typename selkin_lanes<T>::vec selkin_load(const T* p) {
    typename selkin_lanes<T>::vec v;
    std::memcpy(&v, p, sizeof v); // unaligned load
    return v;
}

template <class T> inline void selkin_store(T* p, typename selkin_lanes<T>::vec v) {
    std::memcpy(p, &v, sizeof v); // unaligned store
}

// Samples examined per test in selkin_falls_in_group.
constexpr std::size_t selkin_group = 32;

// True when some in[j + i - 1] > in[j + i] for i in [0, selkin_group): the
// same comparison as the scalar one (false whenever a NaN is involved).
// Reads in[j - 1 .. j + selkin_group - 1].
template <class T> inline bool selkin_falls_in_group(const T* in, std::size_t j) {
    using lanes = selkin_lanes<T>;
    decltype(typename lanes::vec{} > typename lanes::vec{}) falls = {};
#pragma GCC unroll 16
    for (std::size_t i = 0; i < selkin_group; i += lanes::width)
        falls |= selkin_load(in + j + i - 1) > selkin_load(in + j + i);
    std::uint64_t words[sizeof falls / sizeof(std::uint64_t)];
    std::memcpy(words, &falls, sizeof falls);
    std::uint64_t any = 0;
    for (std::uint64_t w : words)
        any |= w;
    return any != 0;
}

// Samples written per call of selkin_write_count_group.
constexpr std::size_t selkin_count_group = 16;

// out[i] = base + i for i in [0, selkin_count_group), with base a whole number
// that keeps every value exact in T (below 2^24 for float, 2^53 for double).
template <class T> inline void selkin_write_count_group(T* out, T base) {
    using lanes = selkin_lanes<T>;
    const typename lanes::vec first = base + lanes::iota;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < selkin_count_group; i += lanes::width)
        selkin_store(out + i, first + static_cast<T>(i));
}

// out[i] = base + i rounded to float, for i in [0, selkin_count_group): for
// counts from 2^24 on, computed exactly in double (below 2^53) and then
// rounded to the nearest float, as a scalar conversion does.
inline void selkin_write_rounded_count_group(float* out, double base) {
    const selkin_f64x2 first = base + selkin_lanes<double>::iota;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < selkin_count_group; i += 2) {
        const selkin_f32x2 rounded =
            __builtin_convertvector(first + static_cast<double>(i), selkin_f32x2);
        std::memcpy(out + i, &rounded, sizeof rounded);
    }
}
