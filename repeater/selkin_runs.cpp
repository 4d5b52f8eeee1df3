// The inner loops of the repeat engine (see selkin_runs.h). This file is
// compiled once per instruction set: the vectors are as wide as the compile
// allows (32 bytes with AVX, 16 otherwise), and SELKIN_RUNS_ENTRY names the
// function that hands out the set. Everything else has internal linkage, so
// the two compiles never share a definition.
//
// The vectors are the GCC/Clang vector types (a language extension, no
// library): the loops compile to SIMD instructions at every optimisation
// level instead of depending on what the auto-vectoriser makes of them.
#include "selkin_runs.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__AVX__)
#include <immintrin.h>
#endif

#ifndef SELKIN_RUNS_ENTRY
#define SELKIN_RUNS_ENTRY selkin_runs_baseline
#define SELKIN_RUNS_NAME "baseline"
#endif

namespace {

#if defined(__AVX__)
constexpr std::size_t vector_bytes = 32;
#else
constexpr std::size_t vector_bytes = 16; // one SSE / NEON register
#endif

typedef float f32v __attribute__((vector_size(vector_bytes)));
typedef double f64v __attribute__((vector_size(vector_bytes)));
typedef float f32_per_f64v __attribute__((vector_size(vector_bytes / 2)));
typedef std::uint64_t u64v __attribute__((vector_size(vector_bytes)));

template <class T> struct lanes;
template <> struct lanes<float> { using vec = f32v; };
template <> struct lanes<double> { using vec = f64v; };
template <class T> using vec = typename lanes<T>::vec;
template <class T> constexpr std::size_t width = vector_bytes / sizeof(T);

// Samples are examined and written a chunk of four vectors at a time: enough
// to keep loads and stores in flight while the one test for a boundary per
// chunk stays cheap.
constexpr std::size_t chunk_vectors = 4;
template <class T> constexpr std::size_t chunk = vector_bytes / sizeof(T) * chunk_vectors;

template <class T> vec<T> load(const T* p) {
    vec<T> v;
    std::memcpy(&v, p, sizeof v); // unaligned load
    return v;
}

template <class T> void store(T* p, vec<T> v) {
    std::memcpy(p, &v, sizeof v); // unaligned store
}

// {value, value, ...}
template <class T> vec<T> splat(T value) {
    return vec<T>{} + value;
}

// {first, first + 1, ...}
template <class T> vec<T> ascending(T first) {
    vec<T> v;
    for (std::size_t i = 0; i < width<T>; ++i)
        v[i] = first + static_cast<T>(i);
    return v;
}

// The doubles {first, first + 1, ...} rounded to floats, a whole float
// vector's worth (two double vectors): one full-width store instead of two
// half-width ones.
inline f32v rounded_pair(f64v first) {
    const f32_per_f64v low = __builtin_convertvector(first, f32_per_f64v);
    const f32_per_f64v high =
        __builtin_convertvector(first + static_cast<double>(width<double>), f32_per_f64v);
#if defined(__AVX__)
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
#else
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
#endif
}

// True when some lane of a comparison result is set. With AVX one
// instruction tests the whole vector where it is, in the vector unit.
template <class Mask> bool any_lane(Mask m) {
#if defined(__AVX__)
    __m256i bits;
    std::memcpy(&bits, &m, sizeof bits);
    return !_mm256_testz_si256(bits, bits);
#else
    u64v words;
    std::memcpy(&words, &m, sizeof words);
    return (words[0] | words[1]) != 0;
#endif
}

// True when some in[i - 1] > in[i] for i in [0, chunk), in[-1] being p: the
// scalar comparison lane by lane (false whenever a NaN is involved). Reads
// in[0 .. chunk) only: when the engine works in place, in[-1] already holds
// output.
template <class T> bool chunk_falls(const T* in, T p) {
    constexpr std::size_t w = width<T>;
    // Pairs (0, 1) .. (w - 1, w) first, then each vector against the one a
    // sample earlier; the pair (w - 1, w) is compared twice, which is harmless.
    auto down = load(in) > load(in + 1);
    for (std::size_t v = 1; v < chunk_vectors; ++v)
        down |= load(in + v * w - 1) > load(in + v * w);
    return (p > in[0]) | any_lane(down);
}

// Hands whole chunks from k on to write(j), j being the chunk's first
// position, for as long as none holds a frame boundary; every sample of a
// chunk is read before write(j) overwrites it. p carries the sample before
// each chunk. Returns the start of the first chunk with a boundary, or of the
// incomplete chunk at the end.
template <class T, class Write>
std::size_t scan_chunks(const T* in, std::size_t k, std::size_t n, T& p, Write write) {
    for (; n - k >= chunk<T>; k += chunk<T>) {
        if (chunk_falls(in + k, p)) break;
        p = in[k + chunk<T> - 1];
        write(k);
    }
    return k;
}

// The first frame boundary in [k, n), n if none; p is the sample before in[k].
// Compares whole vectors of pairs within [k, n) first (none of it written
// yet), then sample by sample within the vector that holds the boundary.
template <class T> std::size_t first_fall(const T* in, std::size_t k, std::size_t n, T p) {
    if (k == n || p > in[k]) return k;
    // Pairs (j, j + 1) .. (j + w - 1, j + w), while in[j + w] is in the block.
    std::size_t j = k;
    while (n - j > width<T> && !any_lane(load(in + j) > load(in + j + 1)))
        j += width<T>;
    for (++j; j < n && !(in[j - 1] > in[j]); ++j) {
    }
    return j;
}

// Writes out[from .. to) a vector at a time, at(i) giving the vector that
// belongs at position i; a run that is not a whole number of vectors ends
// with a vector overlapping the one before it, so nothing at or after `to` is
// written. Runs shorter than a vector are written sample by sample.
template <class T, class VectorAt>
void write_run(T* out, std::size_t from, std::size_t to, VectorAt at) {
    if (to - from < width<T>) {
        for (std::size_t i = from; i < to; ++i)
            out[i] = at(i)[0];
        return;
    }
    std::size_t i = from;
    for (; to - i >= chunk<T>; i += chunk<T>)
        for (std::size_t v = 0; v < chunk<T>; v += width<T>)
            store(out + i + v, at(i + v));
    for (; to - i >= width<T>; i += width<T>)
        store(out + i, at(i));
    if (i < to) store(out + to - width<T>, at(to - width<T>));
}

template <class T> vec<T> minus_one(std::size_t) {
    return splat(static_cast<T>(-1));
}

template <class T> void fill(T* out, std::size_t n) {
    write_run(out, 0, n, minus_one<T>);
}

template <class T>
std::size_t fill_to_boundary(const T* in, T* out, std::size_t k, std::size_t n, T* p) {
    T prev = *p;
    k = scan_chunks(in, k, n, prev,
                    [out](std::size_t j) { write_run(out, j, j + chunk<T>, minus_one<T>); });
    const std::size_t b = first_fall(in, k, n, prev);
    if (b > k) prev = in[b - 1]; // read before the run overwrites it
    write_run(out, k, b, minus_one<T>);
    *p = prev;
    return b;
}

// Counts and positions within a block as doubles. Blocks come with signed
// sizes, so they stay below 2^63, and the signed conversion is the cheaper.
double as_double(std::size_t count) {
    return static_cast<double>(static_cast<std::int64_t>(count));
}

// Whole numbers up to these are exact: 2^24 in float, 2^53 in double.
template <class T> constexpr double exact_limit = 0x1p53;
template <> constexpr double exact_limit<float> = 0x1p24;

// Each counter value is the run's first value plus its offset, rounded to the
// sample width once. While every value of the run fits the width exactly, a
// chunk's values are the previous chunk's plus the chunk size (an exact
// whole-number sum); float output of larger counts is computed in double and
// rounded lane by lane.
template <class T>
std::size_t count_to_boundary(const T* in, T* out, std::size_t k, std::size_t n, T* p,
                              double base) {
    const std::size_t start = k;
    const double end = base + as_double(n - k);
    const bool exact = end <= exact_limit<T>; // every value of the block fits T exactly
    T prev = *p;
    if (exact) {
        vec<T> first = ascending(static_cast<T>(base));
        k = scan_chunks(in, k, n, prev, [&](std::size_t j) {
            for (std::size_t i = 0; i < chunk_vectors; ++i)
                store(out + j + i * width<T>, first + static_cast<T>(i * width<T>));
            first += static_cast<T>(chunk<T>);
        });
    } else if constexpr (std::is_same_v<T, float>) {
        if (end <= exact_limit<double>)
            k = scan_chunks(in, k, n, prev, [&](std::size_t j) {
                const f64v from = ascending(base + as_double(j - start));
                for (std::size_t i = 0; i < chunk<float>; i += width<float>)
                    store(out + j + i, rounded_pair(from + static_cast<double>(i)));
            });
    }
    const std::size_t b = first_fall(in, k, n, prev);
    if (b > k) prev = in[b - 1]; // read before the run overwrites it
    if (exact) {
        write_run(out, k, b, [&](std::size_t i) {
            return ascending(static_cast<T>(base + as_double(i - start)));
        });
    } else {
        for (std::size_t i = k; i < b; ++i)
            out[i] = static_cast<T>(base + as_double(i - start));
    }
    *p = prev;
    return b;
}

template <class T>
constexpr selkin_run_ops<T> ops = {fill<T>, fill_to_boundary<T>, count_to_boundary<T>};

} // namespace

const selkin_run_set& SELKIN_RUNS_ENTRY() {
    static constexpr selkin_run_set set = {SELKIN_RUNS_NAME, ops<float>, ops<double>};
    return set;
}
