// One generation of the moirels automaton: every amplitude relaxes toward a
// share of its two ring neighbours, every frequency toward the multiple or
// quotient of its left neighbour's frequency nearest to it. No host dependency.
#pragma once

#include "moirel_cells.h"

#include <cstdint>

// Receives the output of a step: 50 lists (kind 1 frequency / 2 amplitude,
// row 0..4, column 0..4, value) and then the integer 0. Called from inside
// the step, one cell's two lists before the next cell is computed.
struct moirel_output {
    void (*list)(void* context, std::int64_t kind, std::int64_t row, std::int64_t column,
                 std::int64_t value);
    void (*integer)(void* context, std::int64_t value);
    void* context;
};

// The multiple base * k (base < target) or quotient base / k (base >= target),
// k in 1..limit-1, nearest to target; ties go to the smallest k; only
// distances below 999999 count; otherwise (and for limit <= 2) base itself.
// Products and differences wrap. Any limit is answered without walking every k.
std::int64_t moirel_find_harmonic(std::int64_t base, std::int64_t target, std::int64_t limit);

// One step over the cells, output through `out`. Results are clamped to
// frequency 10..20000 and amplitude 0..127 whatever the parameters:
//   frate 0             frequencies keep their values (then clamped)
//   damp or diffuse 0.0 amplitudes keep their values (then clamped)
//   a quotient that is not a number moves nothing; an infinite or too large
//   one saturates to the int64 range before the clamp.
void moirel_cells_process(moirel_cells* c, const moirel_output& out);

// Truncation toward zero that is defined for every double: values beyond the
// int64 range saturate, NaN gives `if_nan`.
std::int64_t moirel_trunc_saturate(double x, std::int64_t if_nan);
