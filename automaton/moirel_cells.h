// The cell grid of the moirels automaton: 25 cells in a ring, each with an
// integer frequency and amplitude, the five step parameters, the seeding
// operations and the random generator they draw from. No host dependency.
//
// Ranges:
//   cell_freq  any int64; the step stores 10..20000, seeding may store anything
//   cell_amp   any int64; the step stores 0..127, "nnew" may store anything
//   damp       any double; divides the sum of the two neighbour amplitudes
//   diffuse    any double; divides the amplitude change per step
//   freq       any int64; unit of random seeding
//   frate      any int64; divides the frequency change per step
//   limit      any int64; multipliers/divisors 1..limit-1 are searched
// All integer arithmetic wraps (two's complement); nothing is validated.
#pragma once

#include <cstdint>

inline constexpr int moirel_cell_count = 25;
inline constexpr int moirel_grid_width = 5;

// A value-initialised record (moirel_cells{}) is a new object's: damp 2,
// diffuse 3, freq 50, frate 1, limit 7, frequencies (i + 1) * 50, amplitudes 100.
struct moirel_cells {
    std::int64_t cell_freq[moirel_cell_count] = {50,  100,  150,  200,  250,  300,  350, 400, 450,
                                                 500, 550,  600,  650,  700,  750,  800, 850, 900,
                                                 950, 1000, 1050, 1100, 1150, 1200, 1250};
    // The generation a step replaces: written by every step before it reads it.
    std::int64_t prev_freq[moirel_cell_count] = {};
    std::int64_t cell_amp[moirel_cell_count] = {100, 100, 100, 100, 100, 100, 100, 100, 100,
                                                100, 100, 100, 100, 100, 100, 100, 100, 100,
                                                100, 100, 100, 100, 100, 100, 100};
    std::int64_t prev_amp[moirel_cell_count] = {};
    double damp = 2.0;
    double diffuse = 3.0;
    std::int64_t freq = 50;
    std::int64_t frate = 1;
    std::int64_t limit = 7;
};

// The random generator the seeding operations draw from. The binding keeps
// one per loaded module, shared by every object of the class, so that its
// state is 1 when the module is loaded and never reset afterwards.
struct moirel_random {
    std::uint64_t next = 1;
};

// One draw: next = next * 1103515245 + 12345 (mod 2^64), result bits 16..30
// of the new state, 0..32767.
std::int64_t moirel_random_draw(moirel_random* r);

// Seeding. Bounds are clamped: n and fmax to 1..100, amax to 1..128.
void moirel_cells_int(moirel_cells* c, moirel_random* r, std::int64_t n); // 50 draws
void moirel_cells_set(moirel_cells* c, std::int64_t index, std::int64_t value);
void moirel_cells_rand(moirel_cells* c, moirel_random* r, std::int64_t fmax,
                       std::int64_t amax); // 50 draws
void moirel_cells_nrand(moirel_cells* c, moirel_random* r, std::int64_t count, std::int64_t fmax,
                        std::int64_t amax); // 4 * min(count, 25) draws, none if count <= 0
void moirel_cells_nnew(moirel_cells* c, moirel_random* r, std::int64_t gate, std::int64_t fmul,
                       std::int64_t amplitude); // always exactly 1 draw

// Two's-complement wrapping arithmetic on int64, without undefined behaviour.
inline std::int64_t moirel_wrap_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t moirel_wrap_sub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int64_t moirel_wrap_mul(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
