/*
 * Seeds the cell grid from one shared linear-congruential generator. "int" and "rand" refill every
 * cell, "nrand" scatters a bounded number of writes into random cells, "nnew" writes one random
 * cell, and "set" writes one chosen cell without drawing. Each bound is clamped to at least 1, so
 * the modulo never divides by zero. Frequencies are drawn as a count of c->freq units and
 * multiplied with wrapping. Each operation draws in a fixed order, so the same generator state
 * always gives the same cells.
 */
#include "moirel_cells.h"

namespace {

// Clamps into 1..ceiling: for example 500 with ceiling 100 gives 100, and 0 or any negative value
// gives 1.
std::int64_t clamp_bound(std::int64_t v, std::int64_t ceiling) {
    if (v > ceiling) return ceiling;
    if (v < 1) return 1;
    return v;
}

// A draw reduced by a positive bound; draws are never negative.
std::int64_t draw_mod(moirel_random* r, std::int64_t bound) {
    return moirel_random_draw(r) % bound;
}

} // namespace

// The state wraps mod 2^64, and masking bits 16..30 keeps the result in 0..32767. Example: from
// state 1 the new state is 1103527590, and (1103527590 >> 16) & 0x7FFF is 16838.
std::int64_t moirel_random_draw(moirel_random* r) {
    r->next = r->next * 1103515245u + 12345u;
    return static_cast<std::int64_t>((r->next >> 16) & 0x7FFF);
}

// Each cell takes two draws, amplitude then frequency, both reduced by n clamped to 1..100. For n
// of 0 or below the bound is 1, so every amplitude and frequency becomes 0.
void moirel_cells_int(moirel_cells* c, moirel_random* r, std::int64_t n) {
    const std::int64_t bound = clamp_bound(n, 100);
    for (int i = 0; i < moirel_cell_count; ++i) {
        c->cell_amp[i] = draw_mod(r, bound);
        c->cell_freq[i] = moirel_wrap_mul(draw_mod(r, bound), c->freq);
    }
}

// Indices outside 0..24, negative ones included, change nothing. The value is stored unclamped and
// no draw is made.
void moirel_cells_set(moirel_cells* c, std::int64_t index, std::int64_t value) {
    if (index < 0 || index >= moirel_cell_count) return;
    c->cell_amp[index] = 100;
    c->cell_freq[index] = value;
}

// fmax is clamped to 1..100 and amax separately to 1..128.
void moirel_cells_rand(moirel_cells* c, moirel_random* r, std::int64_t fmax, std::int64_t amax) {
    const std::int64_t fbound = clamp_bound(fmax, 100);
    const std::int64_t abound = clamp_bound(amax, 128);
    // The amplitude is drawn before the frequency, as in "int".
    for (int i = 0; i < moirel_cell_count; ++i) {
        c->cell_amp[i] = draw_mod(r, abound);
        c->cell_freq[i] = moirel_wrap_mul(draw_mod(r, fbound), c->freq);
    }
}

void moirel_cells_nrand(moirel_cells* c, moirel_random* r, std::int64_t count, std::int64_t fmax,
                        std::int64_t amax) {
    const std::int64_t fbound = clamp_bound(fmax, 100);
    const std::int64_t abound = clamp_bound(amax, 128);
    // A count of zero or below returns before any draw.
    if (count <= 0) return;
    // At most 25 rounds of four draws each; a cell may be written several times or not at all.
    const std::int64_t times = count < moirel_cell_count ? count : moirel_cell_count;
    for (std::int64_t t = 0; t < times; ++t) {
        // Frequency and amplitude land in independently drawn cells.
        const std::int64_t f = moirel_wrap_mul(draw_mod(r, fbound), c->freq);
        c->cell_freq[draw_mod(r, moirel_cell_count)] = f;
        const std::int64_t a = draw_mod(r, abound);
        c->cell_amp[draw_mod(r, moirel_cell_count)] = a;
    }
}

void moirel_cells_nnew(moirel_cells* c, moirel_random* r, std::int64_t gate, std::int64_t fmul,
                       std::int64_t amplitude) {
    // The draw is made even when the gate refuses, so the generator advances.
    const std::int64_t k = draw_mod(r, moirel_cell_count);
    if (gate <= 0) return;
    c->cell_amp[k] = amplitude;
    c->cell_freq[k] = moirel_wrap_mul(fmul, c->freq);
}
