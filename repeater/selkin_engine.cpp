#include "selkin_engine.h"
#include "selkin_runs.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#if SELKIN_HAVE_AVX2
#include <cpuid.h>
#endif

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

// The counter after the samples from..to: whole numbers, exact. Block sizes
// come as signed counts, so positions stay below 2^63.
double selkin_advance(double c, std::size_t from, std::size_t to) {
    return c + static_cast<double>(static_cast<std::int64_t>(to - from));
}

// The end of a block that counted: its last sample examined and the next
// counter value, for the next block.
template <class T> void selkin_store_count_state(selkin_engine* e, T p, double c) {
    e->prev_in.store(static_cast<double>(p), relaxed);
    e->counter.store(c, relaxed);
}

// Counting from the frame boundary at b to the end of the block: the rarer
// part of a Counting block, kept out of line so that blocks without a
// boundary do not pay for its registers. p and c are as the block has them
// at b; `frames` mirrors frames_left. Once a message has rewritten the repeat
// (the record no longer holds what this block last wrote, or a repeat was
// re-armed) the block finishes on its own copy and leaves the record as the
// message set it, for the next block.
template <class T>
__attribute__((noinline)) void
selkin_count_past_boundaries(const selkin_run_ops<T>& runs, selkin_engine* e, const T* in, T* out,
                             std::size_t n, std::size_t b, T p, double c, std::int64_t frames) {
    bool owns_record = true;
    for (;;) {
        p = in[b];
        const std::int64_t before = frames--;
        if (owns_record) {
            std::int64_t expected = before;
            owns_record = e->waiting.load(relaxed) == 0 &&
                          e->frames_left.compare_exchange_strong(expected, frames, relaxed);
        }
        if (frames == 0) {
            out[b] = end_marker<T>;
            runs.fill(out + b + 1, n - b - 1);
            break;
        }
        out[b] = static_cast<T>(c);
        c += 1.0;
        const std::size_t k = b + 1;
        if (k == n) break;
        b = runs.count_to_boundary(in, out, k, n, &p, c);
        c = selkin_advance(c, k, b);
        if (b == n) break;
    }
    selkin_store_count_state(e, p, c);
}

// Counting from position k to the end of the block.
template <class T>
void selkin_count(const selkin_run_ops<T>& runs, selkin_engine* e, const T* in, T* out,
                  std::size_t n, std::size_t k, T p, double c, std::int64_t frames) {
    const std::size_t b = k < n ? runs.count_to_boundary(in, out, k, n, &p, c) : n;
    c = selkin_advance(c, k, b);
    if (b < n) return selkin_count_past_boundaries(runs, e, in, out, n, b, p, c, frames);
    selkin_store_count_state(e, p, c);
}

// A block that is Waiting when it starts: -1 up to the frame start, then
// counting from 0.
template <class T>
__attribute__((noinline)) void selkin_waiting_block(const selkin_run_ops<T>& runs, selkin_engine* e,
                                                    const T* in, T* out, std::size_t n) {
    T p = selkin_load_prev<T>(e->prev_in.load(relaxed));
    const std::size_t b = runs.fill_to_boundary(in, out, 0, n, &p);
    if (b == n) {
        e->prev_in.store(static_cast<double>(p), relaxed);
        return;
    }
    e->waiting.store(0, relaxed);
    const std::int64_t frames = e->frames_left.load(relaxed);
    p = in[b];
    if (frames <= 0) { // a "stop" arrived during this block
        runs.fill(out + b, n - b);
        e->prev_in.store(static_cast<double>(p), relaxed);
        return;
    }
    out[b] = static_cast<T>(0);
    selkin_count(runs, e, in, out, n, b + 1, p, 1.0, frames);
}

template <class T>
void selkin_block_impl(const selkin_run_ops<T>& runs, selkin_engine* e, const T* in, T* out,
                       std::size_t n) {
    if (e->pass_through.load(relaxed) != 0) {
        if (out != in) std::memmove(out, in, n * sizeof(T));
        return;
    }
    if (e->waiting.load(relaxed) != 0) return selkin_waiting_block(runs, e, in, out, n);
    const std::int64_t frames = e->frames_left.load(relaxed);
    if (frames <= 0) {
        // Idle: -1 throughout; prev_in and counter stay as they are.
        runs.fill(out, n);
        return;
    }
    selkin_count(runs, e, in, out, n, 0, selkin_load_prev<T>(e->prev_in.load(relaxed)),
                 e->counter.load(relaxed), frames);
}

#if SELKIN_HAVE_AVX2
// Whether this processor runs AVX2 code: the CPU has AVX2 (leaf 7, EBX bit 5)
// and AVX with OSXSAVE (leaf 1, ECX bits 28 and 27), and the operating system
// saves the SSE and AVX register state (XCR0 bits 1 and 2). Asked through
// CPUID directly, which builds on every x86-64 target (a compiler's
// __builtin_cpu_supports needs a runtime symbol some targets lack).
bool selkin_cpu_runs_avx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    const unsigned osxsave_and_avx = (1u << 27) | (1u << 28);
    if ((ecx & osxsave_and_avx) != osxsave_and_avx) return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    (void)xcr0_high;
    if ((xcr0_low & 0x6u) != 0x6u) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 5)) != 0;
}
#endif

// The inner loops for this processor, chosen once when the module is loaded.
const selkin_run_set& selkin_pick_runs() {
    const selkin_run_set* avx2 = selkin_runs_avx2_if_supported();
    return avx2 ? *avx2 : selkin_runs_baseline();
}

const selkin_run_set& selkin_chosen_runs = selkin_pick_runs();

} // namespace

void selkin_engine_init(selkin_engine* e, std::int64_t repeat_count) {
    e->repeat_count.store(repeat_count, relaxed);
    e->frames_left.store(0, relaxed);
    e->pass_through.store(0, relaxed);
    e->waiting.store(0, relaxed);
    e->prev_in.store(0.0, relaxed);
    e->counter.store(0.0, relaxed);
}

void selkin_engine_stop(selkin_engine* e) {
    e->frames_left.store(0, relaxed);
    e->pass_through.store(0, relaxed);
    e->waiting.store(0, relaxed);
}

void selkin_engine_bang(selkin_engine* e) {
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

void selkin_engine_int(selkin_engine* e, std::int64_t n) {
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

void selkin_engine_float(selkin_engine* e, double f) {
    selkin_engine_int(e, selkin_truncate_count(f));
}

void selkin_engine_powerlock(selkin_engine* e) {
    e->pass_through.store(1, relaxed);
}

void selkin_engine_chain_reset(selkin_engine* e) {
    e->prev_in.store(0.0, relaxed);
    e->counter.store(0.0, relaxed);
}

const selkin_run_set* selkin_runs_avx2_if_supported() {
#if SELKIN_HAVE_AVX2
    if (selkin_cpu_runs_avx2()) return &selkin_runs_avx2();
#endif
    return nullptr;
}

void selkin_engine_process_with(const selkin_run_set& runs, selkin_engine* e, const float* in,
                                float* out, block_length n) {
    if (n > 0) selkin_block_impl(runs.f32, e, in, out, static_cast<std::size_t>(n));
}

void selkin_engine_process_with(const selkin_run_set& runs, selkin_engine* e, const double* in,
                                double* out, block_length n) {
    if (n > 0) selkin_block_impl(runs.f64, e, in, out, static_cast<std::size_t>(n));
}

void selkin_engine_process(selkin_engine* e, const float* in, float* out, block_length n) {
    selkin_engine_process_with(selkin_chosen_runs, e, in, out, n);
}

void selkin_engine_process(selkin_engine* e, const double* in, double* out, block_length n) {
    selkin_engine_process_with(selkin_chosen_runs, e, in, out, n);
}
