// The generator, one output sample at a time instead of one step at a time.
//
// Between two written samples the accumulator alone fixes the number of
// steps: from a value a = 256 h + l it takes k = h steps (256 when h is 0)
// until it first reads 255 or less, and it then reads l. Within those k steps
// a running channel with counter c and reload value N has its events at
// steps c, c + N, c + 2N, ..., so their number and the counter they leave
// follow from one division. What the events leave behind depends only on how
// many of them the gate lets through (from per-cycle counts of the 31-step
// gates) and, for the 5-bit level source, on the position of the last one let
// through. Every result is the one the step-by-step reference gives.
#include "tia_sequences.h"
#include "tia_sound.h"

namespace {

using tia_seq::output_scale;
using tia_seq::poly4_bit;
using tia_seq::poly5_bit;

enum { GATE_DIV31 = 0, GATE_POLY5_ZERO = 1 };

constexpr bool gate_open(int gate, unsigned pos) {
    return gate == GATE_DIV31 ? Div31[pos] == 1 : !poly5_bit(pos);
}

// open_before[g][i]: how many of the positions 1..i (each taken modulo 31)
// gate g lets through, for i from 0 to 61.
struct Gate_counts {
    std::uint8_t open_before[2][62];
    std::uint8_t per_cycle[2];
};

constexpr Gate_counts make_gate_counts() {
    Gate_counts t{};
    for (int g = 0; g < 2; ++g) {
        unsigned n = 0;
        t.open_before[g][0] = 0;
        for (unsigned i = 1; i < 62; ++i) {
            n += gate_open(g, i % 31) ? 1u : 0u;
            t.open_before[g][i] = static_cast<std::uint8_t>(n);
        }
        t.per_cycle[g] = t.open_before[g][31];
    }
    return t;
}

constexpr Gate_counts gate_counts = make_gate_counts();

// Events let through by gate g among `events` events whose positions are
// p + 1, p + 2, ... (modulo 31).
inline unsigned gate_opens(int g, unsigned p, unsigned events) {
    return (events / 31) * gate_counts.per_cycle[g] + gate_counts.open_before[g][p + events % 31] -
           gate_counts.open_before[g][p];
}

// Division of a step count (0..255) by a reload value (1..255) as a multiply
// and a shift: with m = ceil(65536 / n), (a * m) >> 16 is a / n rounded down,
// since the error a * (m - 65536 / n) / 65536 stays below 1/256 <= 1/n.
struct Reciprocals {
    std::uint32_t of[256];
};

constexpr Reciprocals make_reciprocals() {
    Reciprocals r{};
    for (std::uint32_t n = 1; n < 256; ++n)
        r.of[n] = (65536u + n - 1) / n;
    return r;
}

constexpr Reciprocals reciprocals = make_reciprocals();

constexpr bool reciprocals_are_exact() {
    for (std::uint32_t n = 1; n < 256; ++n)
        for (std::uint32_t a = 0; a < 256; ++a)
            if (((a * reciprocals.of[n]) >> 16) != a / n) return false;
    return true;
}
static_assert(reciprocals_are_exact());

// A channel's working state, held in locals for the length of a call.
struct Channel {
    unsigned count, reload, p4, p5, p9, level, tone, vol;
};

inline unsigned toggle(unsigned level, unsigned vol) {
    return level != 0 ? 0 : vol;
}

// Advances one channel by k steps (1..256).
inline void channel_advance(Channel& ch, unsigned k, const std::uint8_t* poly9_table) {
    if (ch.count == 0) return; // stopped
    if (k < ch.count) {        // no event in this span
        ch.count -= k;
        return;
    }
    unsigned events = 1;
    if (ch.reload == 0) { // only a state poked by hand: the first event stops it
        ch.count = 0;
    } else {
        const unsigned after = k - ch.count; // steps after the first event, 0..255
        if (after < ch.reload) {
            ch.count = ch.reload - after;
        } else {
            const unsigned more = (after * reciprocals.of[ch.reload]) >> 16;
            events += more;
            ch.count = ch.reload - (after - more * ch.reload);
        }
    }
    const unsigned p = ch.p5;
    ch.p5 = (p + events) % 31;

    const unsigned t = ch.tone;
    unsigned opens = events;
    if (t & 2u) opens = gate_opens((t & 1u) ? GATE_POLY5_ZERO : GATE_DIV31, p, events);
    if (opens == 0) return;

    if (t & 4u) { // pure tone: after the first toggle, 0 and the volume alternate
        ch.level = toggle(ch.level, ch.vol);
        if ((opens & 1u) == 0) ch.level = toggle(ch.level, ch.vol);
    } else if (t & 8u) {
        if (t == 8) {        // 9-bit sequence, every event
            ch.p9 += events; // below 511 + 256: one subtraction wraps it
            if (ch.p9 >= TIA_POLY9_SIZE) ch.p9 -= TIA_POLY9_SIZE;
            ch.level = poly9_table[ch.p9] == 1 ? ch.vol : 0;
        } else { // 5-bit sequence, read where the last let-through event was
            unsigned last = ch.p5;
            if ((t & 3u) == 2u) { // divide-by-31 gate: the later of positions 1 and 19
                const unsigned back1 = (ch.p5 + 30u) % 31, back19 = (ch.p5 + 12u) % 31;
                last = back1 < back19 ? 1u : 19u;
            } else if ((t & 3u) == 3u) { // let through only where the sequence is 0
                last = 2u;               // any such position gives the same level
            }
            ch.level = poly5_bit(last) ? 0 : ch.vol;
        }
    } else { // 4-bit sequence, advanced once per let-through event
        ch.p4 = (ch.p4 + opens) % 15;
        ch.level = poly4_bit(ch.p4) ? 0 : ch.vol;
    }
}

Channel load(const Tia_sound_state* st, int c) {
    return {st->div_count[c], st->div_reload[c], st->poly4_pos[c], st->poly5_pos[c],
            st->poly9_pos[c], st->out_level[c],  st->tone_ctl[c],  st->vol_ctl[c]};
}

void store(Tia_sound_state* st, int c, const Channel& ch) {
    st->div_count[c] = static_cast<std::uint8_t>(ch.count);
    st->poly4_pos[c] = static_cast<std::uint8_t>(ch.p4);
    st->poly5_pos[c] = static_cast<std::uint8_t>(ch.p5);
    st->poly9_pos[c] = static_cast<std::uint16_t>(ch.p9);
    st->out_level[c] = static_cast<std::uint8_t>(ch.level);
}

} // namespace

void Tia_process(Tia_sound_state* st, double* out, std::uint16_t count) {
    if (count == 0) return;
    Channel a = load(st, 0), b = load(st, 1);
    const unsigned divisor = st->divisor;
    unsigned acc = st->sample_acc;
    for (unsigned i = 0; i < count; ++i) {
        unsigned k = acc >> 8;
        if (k == 0) k = 256;
        channel_advance(a, k, st->poly9_table);
        channel_advance(b, k, st->poly9_table);
        out[i] = static_cast<double>(a.level + b.level) * output_scale;
        acc = ((acc & 255u) + divisor) & 0xFFFFu;
    }
    store(st, 0, a);
    store(st, 1, b);
    st->sample_acc = static_cast<std::uint16_t>(acc);
}

void Tia_process_frames(Tia_sound_state* st, double* out, long frames) {
    while (frames > 0) {
        const long n = frames < 65535 ? frames : 65535;
        Tia_process(st, out, static_cast<std::uint16_t>(n));
        out += n;
        frames -= n;
    }
}
