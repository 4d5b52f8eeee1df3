#include "moirel_step.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// Only candidates strictly nearer than this are taken.
constexpr std::uint64_t harmonic_cutoff = 999999;
// Up to this many k the search is walked k by k; beyond, the closed forms
// below give the same answer without a loop that could run for ages.
constexpr std::int64_t walk_limit = 4096;

// |a - b| with the difference wrapped to int64, as an unsigned magnitude (so
// the wrapped value INT64_MIN is 2^63 away, not negative).
std::uint64_t distance(std::int64_t a, std::int64_t b) {
    const std::int64_t d = moirel_wrap_sub(a, b);
    return d < 0 ? 0u - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
}

std::int64_t candidate(std::int64_t base, std::int64_t k, bool harmonic) {
    return harmonic ? moirel_wrap_mul(base, k) : base / k; // k >= 1: no overflow
}

std::int64_t walk_search(std::int64_t base, std::int64_t target, std::int64_t last_k) {
    const bool harmonic = base < target;
    std::int64_t best_k = 1;
    std::uint64_t best_distance = harmonic_cutoff;
    for (std::int64_t k = 1; k <= last_k; ++k) {
        const std::int64_t c = candidate(base, k, harmonic);
        const std::uint64_t d = distance(c, target);
        if (d < best_distance) {
            best_distance = d;
            best_k = k;
        }
        // Quotients only move toward 0: once at or below target, every later
        // one is at least as far away.
        if (!harmonic && c <= target) break;
    }
    return candidate(base, best_k, harmonic);
}

// The nearer of two candidate values, `first` coming from the smaller k and
// so winning ties; base when neither is within the cut-off.
std::int64_t nearer(std::int64_t base, std::int64_t target, std::int64_t first, bool has_second,
                    std::int64_t second) {
    std::int64_t result = base;
    std::uint64_t best = harmonic_cutoff;
    const std::uint64_t d1 = distance(first, target);
    if (d1 < best) {
        best = d1;
        result = first;
    }
    if (has_second && distance(second, target) < best) result = second;
    return result;
}

// Harmonic search where base * k wraps inside 1..last_k. The candidate at
// wrapped distance d from target solves base * k = target + d (mod 2^64); try
// distances 0, 1, 2, ... and take the first that some k <= last_k reaches,
// the smaller k when both signs do. The answer is then target + d itself.
std::int64_t wrapped_search(std::int64_t base, std::int64_t target, std::int64_t last_k) {
    const std::uint64_t ubase = static_cast<std::uint64_t>(base);
    const int shift = std::countr_zero(ubase); // base != 0 here
    const std::uint64_t odd = ubase >> shift;
    std::uint64_t inverse = odd; // Newton's iteration for odd^-1 mod 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2u - odd * inverse;
    const std::uint64_t low_mask = (std::uint64_t{1} << shift) - 1u;
    const std::uint64_t k_mask = shift == 0 ? ~std::uint64_t{0} : (~std::uint64_t{0} >> shift);
    const std::uint64_t last = static_cast<std::uint64_t>(last_k);

    // Smallest k >= 1 with base * k = target + d (mod 2^64), or 0 if none <= last_k.
    auto smallest_k = [&](std::int64_t d) -> std::uint64_t {
        const std::uint64_t rhs = static_cast<std::uint64_t>(moirel_wrap_add(target, d));
        if ((rhs & low_mask) != 0) return 0;
        std::uint64_t k = ((rhs >> shift) * inverse) & k_mask;
        if (k == 0) {
            if (shift == 0) return 0; // next solution is 2^64
            k = k_mask + 1u;          // one full period
        }
        return k <= last ? k : 0;
    };

    for (std::int64_t m = 0; static_cast<std::uint64_t>(m) < harmonic_cutoff; ++m) {
        const std::uint64_t k_up = smallest_k(m);
        const std::uint64_t k_down = m == 0 ? 0 : smallest_k(-m);
        if (k_up == 0 && k_down == 0) continue;
        if (k_down == 0 || (k_up != 0 && k_up < k_down)) return moirel_wrap_add(target, m);
        return moirel_wrap_sub(target, m);
    }
    return base;
}

std::int64_t harmonic_search(std::int64_t base, std::int64_t target, std::int64_t last_k) {
    if (base == 0) return 0; // every candidate is 0
    if (base > 0 && last_k <= int64_max / base) {
        // No wrap: candidates rise by base; the nearest are the last one at or
        // below target and the next one.
        const std::int64_t k1 = target / base < last_k ? target / base : last_k;
        return nearer(base, target, base * k1, k1 < last_k, base * (k1 + 1));
    }
    if (base < 0 && (base == -1 || last_k <= int64_min / base)) {
        return base; // no wrap: candidates fall away from target, k = 1 is nearest
    }
    // Walking costs last_k steps, the wrapped search up to two per distance
    // below the cut-off: take the cheaper.
    if (static_cast<std::uint64_t>(last_k) <= 2 * harmonic_cutoff)
        return walk_search(base, target, last_k);
    return wrapped_search(base, target, last_k);
}

std::int64_t subharmonic_search(std::int64_t base, std::int64_t target, std::int64_t last_k) {
    // Candidates base / k move monotonically toward 0.
    if (base < 0 || base == target) return base; // k = 1 is nearest
    if (target < 0) {
        const std::int64_t smallest = base / last_k; // every candidate is above target
        return nearer(base, target, smallest, false, 0);
    }
    // The first k whose quotient is at or below target is q + 1 (q >= 1, as
    // base > target); q + 1 itself may not fit when q is the largest integer.
    const std::int64_t q = base / (target + 1);
    if (q >= last_k) return nearer(base, target, base / last_k, false, 0);
    return nearer(base, target, base / q, true, base / (q + 1));
}

std::int64_t step_amplitude(std::int64_t left, std::int64_t own, std::int64_t right, double damp,
                            double diffuse) {
    const std::int64_t sum = moirel_wrap_add(left, right);
    // A zero or undefined divisor leaves the cell where it is.
    const std::int64_t target =
        damp == 0.0 ? own : moirel_trunc_saturate(static_cast<double>(sum) / damp, own);
    const std::int64_t change = moirel_wrap_sub(target, own);
    std::int64_t a = own;
    if (diffuse != 0.0) {
        const double moved = static_cast<double>(own) + static_cast<double>(change) / diffuse;
        a = moirel_trunc_saturate(moved, own);
    }
    if (a > 127) a = 127;
    if (a < 0) a = 0;
    return a;
}

std::int64_t step_frequency(std::int64_t left, std::int64_t own, std::int64_t frate,
                            std::int64_t limit) {
    const std::int64_t change = moirel_wrap_sub(moirel_find_harmonic(left, own, limit), own);
    std::int64_t moved = 0; // frate 0: the frequency stays
    if (frate == -1)
        moved = moirel_wrap_sub(0, change); // INT64_MIN / -1 would overflow
    else if (frate != 0)
        moved = change / frate;
    std::int64_t f = moirel_wrap_add(own, moved);
    if (f > 20000) f = 20000;
    if (f < 11) f = 10;
    return f;
}

} // namespace

std::int64_t moirel_trunc_saturate(double x, std::int64_t if_nan) {
    if (std::isnan(x)) return if_nan;
    if (x >= 0x1p63) return int64_max;
    if (x < -0x1p63) return int64_min;
    return static_cast<std::int64_t>(x);
}

std::int64_t moirel_find_harmonic(std::int64_t base, std::int64_t target, std::int64_t limit) {
    if (limit <= 2) return base; // at most k = 1, which gives base
    const std::int64_t last_k = limit - 1;
    if (last_k <= walk_limit) return walk_search(base, target, last_k);
    return base < target ? harmonic_search(base, target, last_k)
                         : subharmonic_search(base, target, last_k);
}

void moirel_cells_process(moirel_cells* c, const moirel_output& out) {
    for (int i = 0; i < moirel_cell_count; ++i) {
        c->prev_amp[i] = c->cell_amp[i];
        c->prev_freq[i] = c->cell_freq[i];
    }
    for (int i = 0; i < moirel_cell_count; ++i) {
        const int left = (i + moirel_cell_count - 1) % moirel_cell_count;
        const int right = (i + 1) % moirel_cell_count;
        const std::int64_t a = step_amplitude(c->prev_amp[left], c->prev_amp[i], c->prev_amp[right],
                                              c->damp, c->diffuse);
        c->cell_amp[i] = a;
        const std::int64_t f =
            step_frequency(c->prev_freq[left], c->prev_freq[i], c->frate, c->limit);
        c->cell_freq[i] = f;
        const std::int64_t row = i / moirel_grid_width;
        const std::int64_t column = i % moirel_grid_width;
        out.list(out.context, 1, row, column, f);
        out.list(out.context, 2, row, column, a);
    }
    out.integer(out.context, 0);
}
