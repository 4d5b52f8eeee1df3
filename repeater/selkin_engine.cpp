#include "selkin_engine.h"
#include "selkin_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Doubles at or beyond this magnitude round to infinity as floats (half a
// unit above FLT_MAX); converting them with a plain cast is undefined.
constexpr double float_overflow_edge = 0x1.ffffffp127;

float selkin_narrow(double v) {
    if (std::fabs(v) >= float_overflow_edge) return v > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(v);
}

template <class T> T selkin_load_prev(double v);
template <> float selkin_load_prev<float>(double v) {
    return selkin_narrow(v);
}
template <> double selkin_load_prev<double>(double v) {
    return v;
}

// The end marker: the number nearest to -0.1 in the sample width.
template <class T> constexpr T end_marker = T{};
template <> constexpr float end_marker<float> = -0.1f;
template <> constexpr double end_marker<double> = -0.1;

// Index of the first frame boundary in [k, n): the first j with
// previous > in[j], where the sample before in[k] is `prev`. n if none.
// Reads in[k..] only, so positions before k may already hold output.
template <class T>
std::size_t selkin_next_boundary(const T* in, std::size_t k, std::size_t n, T prev) {
    if (k >= n) return n;
    if (prev > in[k]) return k;
    std::size_t j = k + 1;
    // Whole groups first; the exact position is found below. The last group
    // is aligned to the end of the block and may overlap the one before it.
    if (j + selkin_group <= n) {
        while (j + selkin_group <= n && !selkin_falls_in_group(in, j))
            j += selkin_group;
        if (j + selkin_group > n && !selkin_falls_in_group(in, n - selkin_group)) return n;
    }
    for (; j < n; ++j)
        if (in[j - 1] > in[j]) return j;
    return n;
}

// Whole numbers up to these are exact: 2^24 in float, 2^53 in double.
template <class T> constexpr double exact_count_limit = 0x1p53;
template <> constexpr double exact_count_limit<float> = 0x1p24;

// out[i] = base + i for i < len, rounded to the sample width. Counter values
// are whole numbers, so each is computed from the run's base rather than by
// a carried addition, which lets a group of them be written at once. While
// the values fit the sample width exactly they are computed in it; float
// output of larger counts is computed in double and rounded.
template <class T> void selkin_write_counts(T* out, std::size_t len, double base) {
    std::size_t i = 0;
    const double end = base + static_cast<double>(len);
    if (end <= exact_count_limit<T>) {
        for (; i + selkin_count_group <= len; i += selkin_count_group)
            selkin_write_count_group(out + i, static_cast<T>(base + static_cast<double>(i)));
    } else if constexpr (std::is_same_v<T, float>) {
        if (end <= exact_count_limit<double>)
            for (; i + selkin_count_group <= len; i += selkin_count_group)
                selkin_write_rounded_count_group(out + i, base + static_cast<double>(i));
    }
    for (; i < len; ++i)
        out[i] = static_cast<T>(base + static_cast<double>(i));
}

template <class T> void selkin_fill_rest(T* out, std::size_t from, std::size_t n) {
    std::fill(out + from, out + n, static_cast<T>(-1));
}

template <class T> void selkin_block_impl(t_selkin_engine* e, const T* in, T* out, std::size_t n) {
    if (e->pass_through.load(relaxed) != 0) {
        if (out != in) std::memmove(out, in, n * sizeof(T));
        return;
    }
    T p = selkin_load_prev<T>(e->prev_in.load(relaxed));
    double c = e->counter.load(relaxed);
    std::size_t k = 0;
    std::int64_t frames = 0;

    if (e->waiting.load(relaxed) != 0) {
        const std::size_t b = selkin_next_boundary(in, 0, n, p);
        const T last = b > 0 ? in[b - 1] : p; // read before the fill overwrites it
        const T v = b < n ? in[b] : T{};
        selkin_fill_rest(out, 0, b);
        if (b == n) {
            e->prev_in.store(static_cast<double>(last), relaxed);
            return;
        }
        // Frame start: counting begins here at 0.
        e->waiting.store(0, relaxed);
        frames = e->frames_left.load(relaxed);
        p = v;
        if (frames <= 0) { // a "stop" arrived during this block
            selkin_fill_rest(out, b, n);
            e->prev_in.store(static_cast<double>(p), relaxed);
            return;
        }
        out[b] = static_cast<T>(0);
        c = 1.0;
        k = b + 1;
    } else {
        frames = e->frames_left.load(relaxed);
        if (frames <= 0) { // Idle
            selkin_fill_rest(out, 0, n);
            e->prev_in.store(static_cast<double>(p), relaxed);
            return;
        }
    }

    // Counting. `frames` mirrors frames_left; once a message has rewritten
    // the repeat (the record no longer holds what this block last wrote, or a
    // repeat was re-armed) the block finishes on its own copy and leaves the
    // record as the message set it, for the next block.
    bool owns_record = true;
    while (k < n) {
        const std::size_t b = selkin_next_boundary(in, k, n, p);
        const T last = b > k ? in[b - 1] : p;
        const T v = b < n ? in[b] : T{};
        selkin_write_counts(out + k, b - k, c);
        c += static_cast<double>(b - k);
        if (b == n) {
            p = last;
            break;
        }
        p = v;
        const std::int64_t before = frames--;
        if (owns_record) {
            std::int64_t expected = before;
            owns_record = e->waiting.load(relaxed) == 0 &&
                          e->frames_left.compare_exchange_strong(expected, frames, relaxed);
        }
        if (frames == 0) {
            out[b] = end_marker<T>;
            selkin_fill_rest(out, b + 1, n);
            break;
        }
        out[b] = static_cast<T>(c);
        c += 1.0;
        k = b + 1;
    }
    e->prev_in.store(static_cast<double>(p), relaxed);
    e->counter.store(c, relaxed);
}

} // namespace

void selkin_engine_init(t_selkin_engine* e, std::int64_t repeat_count) {
    e->repeat_count.store(repeat_count, relaxed);
    e->frames_left.store(0, relaxed);
    e->pass_through.store(0, relaxed);
    e->waiting.store(0, relaxed);
    e->prev_in.store(0.0, relaxed);
    e->counter.store(0.0, relaxed);
}

void selkin_engine_stop(t_selkin_engine* e) {
    e->frames_left.store(0, relaxed);
    e->pass_through.store(0, relaxed);
    e->waiting.store(0, relaxed);
}

void selkin_engine_bang(t_selkin_engine* e) {
    const std::int64_t count = e->repeat_count.load(relaxed);
    if (count <= 0) {
        // Arming with no frames would count to the end of one block and then
        // fall silent without an end marker; nothing useful, so it stops.
        selkin_engine_stop(e);
        return;
    }
    e->frames_left.store(count, relaxed);
    e->pass_through.store(0, relaxed);
    e->waiting.store(1, relaxed);
}

void selkin_engine_int(t_selkin_engine* e, std::int64_t n) {
    if (n <= 0) {
        selkin_engine_stop(e);
        return;
    }
    e->repeat_count.store(n, relaxed);
    e->frames_left.store(n, relaxed);
    e->pass_through.store(0, relaxed);
    e->waiting.store(1, relaxed);
}

std::int64_t selkin_truncate_count(double f) {
    // [-2^63, 2^63) is exactly the set of doubles whose truncation fits.
    if (!(f >= -0x1p63 && f < 0x1p63)) return 0; // NaN fails both tests
    return static_cast<std::int64_t>(f);
}

void selkin_engine_float(t_selkin_engine* e, double f) {
    selkin_engine_int(e, selkin_truncate_count(f));
}

void selkin_engine_powerlock(t_selkin_engine* e) {
    e->pass_through.store(1, relaxed);
}

void selkin_engine_chain_reset(t_selkin_engine* e) {
    e->prev_in.store(0.0, relaxed);
    e->counter.store(0.0, relaxed);
}

void selkin_engine_block(t_selkin_engine* e, const float* in, float* out, std::int32_t n) {
    if (n > 0) selkin_block_impl(e, in, out, static_cast<std::size_t>(n));
}

void selkin_engine_block(t_selkin_engine* e, const double* in, double* out, std::int64_t n) {
    if (n > 0) selkin_block_impl(e, in, out, static_cast<std::size_t>(n));
}
