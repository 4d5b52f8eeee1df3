#include "moirel_cells.h"

namespace {

// The generator state: one per loaded module, never reset by objects.
std::uint64_t moirel_next = 1;

std::int64_t clamp_bound(std::int64_t v, std::int64_t ceiling) {
    if (v > ceiling) return ceiling;
    if (v < 1) return 1;
    return v;
}

// A draw reduced by a positive bound; draws are never negative.
std::int64_t draw_mod(std::int64_t bound) {
    return moirel_rand_draw() % bound;
}

} // namespace

std::int64_t moirel_rand_draw() {
    moirel_next = moirel_next * 1103515245u + 12345u;
    return static_cast<std::int64_t>((moirel_next >> 16) & 0x7FFF);
}

void moirel_rand_reset(std::uint64_t state) {
    moirel_next = state;
}

std::uint64_t moirel_rand_state() {
    return moirel_next;
}

void moirel_cells_init(moirel_cells* c) {
    c->damp = 2.0;
    c->diffuse = 3.0;
    c->limit = 7;
    c->freq = 50;
    c->frate = 1;
    for (int i = 0; i < moirel_cell_count; ++i) {
        c->cell_freq[i] = moirel_wrap_mul(i + 1, c->freq);
        c->cell_amp[i] = 100;
        // Written by every step before it reads them; zeroed to keep the
        // record deterministic.
        c->prev_freq[i] = 0;
        c->prev_amp[i] = 0;
    }
}

void moirel_cells_int(moirel_cells* c, std::int64_t n) {
    const std::int64_t bound = clamp_bound(n, 100);
    for (int i = 0; i < moirel_cell_count; ++i) {
        c->cell_amp[i] = draw_mod(bound);
        c->cell_freq[i] = moirel_wrap_mul(draw_mod(bound), c->freq);
    }
}

void moirel_cells_set(moirel_cells* c, std::int64_t index, std::int64_t value) {
    if (index < 0 || index >= moirel_cell_count) return;
    c->cell_amp[index] = 100;
    c->cell_freq[index] = value;
}

void moirel_cells_rand(moirel_cells* c, std::int64_t fmax, std::int64_t amax) {
    const std::int64_t fbound = clamp_bound(fmax, 100);
    const std::int64_t abound = clamp_bound(amax, 128);
    // The amplitude is drawn before the frequency, as in "int".
    for (int i = 0; i < moirel_cell_count; ++i) {
        c->cell_amp[i] = draw_mod(abound);
        c->cell_freq[i] = moirel_wrap_mul(draw_mod(fbound), c->freq);
    }
}

void moirel_cells_nrand(moirel_cells* c, std::int64_t count, std::int64_t fmax, std::int64_t amax) {
    const std::int64_t fbound = clamp_bound(fmax, 100);
    const std::int64_t abound = clamp_bound(amax, 128);
    if (count <= 0) return;
    const std::int64_t times = count < moirel_cell_count ? count : moirel_cell_count;
    for (std::int64_t t = 0; t < times; ++t) {
        // Frequency and amplitude land in independently drawn cells.
        const std::int64_t f = moirel_wrap_mul(draw_mod(fbound), c->freq);
        c->cell_freq[draw_mod(moirel_cell_count)] = f;
        const std::int64_t a = draw_mod(abound);
        c->cell_amp[draw_mod(moirel_cell_count)] = a;
    }
}

void moirel_cells_nnew(moirel_cells* c, std::int64_t gate, std::int64_t fmul,
                       std::int64_t amplitude) {
    // The draw is made even when the gate refuses, so the generator advances.
    const std::int64_t k = draw_mod(moirel_cell_count);
    if (gate <= 0) return;
    c->cell_amp[k] = amplitude;
    c->cell_freq[k] = moirel_wrap_mul(fmul, c->freq);
}
