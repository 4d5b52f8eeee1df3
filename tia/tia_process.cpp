// The generator, one output sample at a time instead of one step at a time,
// each sample's state computed from scratch rather than from the previous
// sample's, so that its cost does not depend on how many steps it spans.
//
// Steps: from an accumulator value a = 256 h + l the next sample comes after
// k = h steps (256 when h is 0), and the accumulator then reads l. Summing
// these gives T, the steps from the start of the call to each sample.
//
// Events: a running channel whose counter was c at the start of the call and
// whose reload value is N (fixed during a call) has its events at steps c,
// c + N, c + 2N, ...; so E(T) = T < c ? 0 : 1 + (T - c) / N events have
// happened by step T, and the counter then holds c - T or N - (T - c) % N.
// The 5-bit position has moved E steps, and the gate has let through O(E)
// of those events, counted from per-cycle tables of the 31-step gates.
//
// Levels: O = 0 leaves the level as it was. Otherwise a pure tone has
// toggled O times (after the first toggle it alternates between 0 and the
// volume, so only O's parity matters); the 4-bit position has moved O steps
// and the 9-bit one E steps; the 5-bit level source reads the position of
// the last event let through. Every result equals the step-by-step one.
#include "tia_divide.h"
#include "tia_sequences.h"
#include "tia_sound.h"

namespace {

enum Gate_kind { EVERY, BY_DIV31, BY_POLY5_ZERO };
enum Source_kind { PURE, POLY4, POLY9, POLY5 };

constexpr bool gate_open(Gate_kind g, unsigned pos) {
    return g == EVERY || (g == BY_DIV31 ? Div31[pos] == 1 : !Tia_poly5_bit(pos));
}

// open_before[g][i]: how many of the positions 1..i (each taken modulo 31)
// gate g lets through, for i from 0 to 61.
struct Gate_counts {
    std::uint32_t open_before[3][62];
    std::uint32_t per_cycle[3];
};

constexpr Gate_counts make_gate_counts() {
    Gate_counts t{};
    for (int g = 0; g < 3; ++g) {
        std::uint32_t n = 0;
        for (unsigned i = 1; i < 62; ++i) {
            n += gate_open(static_cast<Gate_kind>(g), i % 31) ? 1u : 0u;
            t.open_before[g][i] = n;
        }
        t.per_cycle[g] = t.open_before[g][31];
    }
    return t;
}

constexpr Gate_counts gate_counts = make_gate_counts();

// The volume when b holds, else 0, without a branch: the sequences' bits
// are as good as random, so a branch on them would mostly be mispredicted.
// The empty asm hides the mask's origin from the optimiser: clang otherwise
// sees a select again and, in these loops, makes it a branch (1.7x slower).
inline std::uint32_t vol_if(bool b, std::uint32_t vol) {
    std::uint32_t mask = 0u - static_cast<std::uint32_t>(b);
    __asm__("" : "+r"(mask));
    return vol & mask;
}

// What a channel started the call with, and what follows from it.
struct Start {
    std::uint32_t count, reload, p4, p5, p9, level, tone, vol;
    std::uint64_t recip;      // of reload: divides by it
    std::uint32_t level_odd;  // pure tone after an odd number of toggles
    std::uint32_t level_even; // ... after an even number, at least 2
};

// For the 5-bit source behind the divide-by-31 gate: whether the sequence is
// 0 at the last let-through position (the later of 1 and 19) seen from q.
struct Div31_last {
    bool zero[31];
};

constexpr Div31_last make_div31_last() {
    Div31_last t{};
    for (unsigned q = 0; q < 31; ++q) {
        const unsigned last = (q + 30u) % 31 < (q + 12u) % 31 ? 1u : 19u;
        t.zero[q] = !Tia_poly5_bit(last);
    }
    return t;
}

constexpr Div31_last div31_last = make_div31_last();

Start start_of(const Tia_sound_state* st, int c) {
    Start s{};
    s.count = st->div_count[c];
    s.reload = st->div_reload[c];
    s.p4 = st->poly4_pos[c];
    s.p5 = st->poly5_pos[c];
    s.p9 = st->poly9_pos[c];
    s.level = st->out_level[c];
    s.tone = st->tone_ctl[c];
    s.vol = st->vol_ctl[c];
    s.recip = Tia_div_reciprocal(s.reload);
    s.level_odd = s.level != 0 ? 0 : s.vol;
    s.level_even = s.level_odd != 0 ? 0 : s.vol;
    return s;
}

// Events by step count + since, once the first (at step count) has happened.
inline std::uint32_t events_after_first(const Start& s, std::uint32_t since) {
    return 1u + Tia_div_quot_by(since, s.recip);
}

// Events by step t (t below 2^24, the channel running).
inline std::uint32_t events_by(const Start& s, std::uint32_t t) {
    const bool any = t >= s.count;
    const std::uint32_t since = any ? t - s.count : 0;
    return any ? events_after_first(s, since) : 0u;
}

// Events let through among the first e events of the call.
template <Gate_kind G> inline std::uint32_t opens_of(const Start& s, std::uint32_t e) {
    if constexpr (G == EVERY) {
        return e;
    } else {
        const std::uint32_t cycles = Tia_div_quot<31>(e), part = e - 31u * cycles;
        return cycles * gate_counts.per_cycle[G] + gate_counts.open_before[G][s.p5 + part] -
               gate_counts.open_before[G][s.p5];
    }
}

// The level after e events of which o (at least one) were let through.
template <Gate_kind G, Source_kind S>
inline std::uint32_t level_moved(const Start& s, std::uint32_t e, std::uint32_t o,
                                 const std::uint8_t* poly9_table) {
    if constexpr (S == POLY9) { // tone control 8: no gate, so o is e
        return vol_if(poly9_table[Tia_div_rem<TIA_POLY9_SIZE>(s.p9 + e)] == 1, s.vol);
    } else if constexpr (S == PURE) {
        return (o & 1u) ? s.level_odd : s.level_even;
    } else if constexpr (S == POLY4) {
        return vol_if(!Tia_poly4_bit(Tia_div_rem<15>(s.p4 + o)), s.vol);
    } else if constexpr (G == EVERY) {
        return vol_if(!Tia_poly5_bit(Tia_div_rem<31>(s.p5 + e)), s.vol);
    } else if constexpr (G == BY_DIV31) {
        return vol_if(div31_last.zero[Tia_div_rem<31>(s.p5 + e)], s.vol);
    } else {
        return s.vol; // let through only where the 5-bit sequence is 0
    }
}

// One running channel's level at each of n samples, given the steps from
// the start of the call to each; for channels whose events come at every
// sample or more often. Events only grow with the steps, so the samples
// before the first event let through come first and keep the level; after
// them every sample is computed without a test, which lets the compilers
// keep the loop free of branches (and vectorise the pure tones).
// `start` is copied: byte stores to `levels` could otherwise alias it.
template <Gate_kind G, Source_kind S>
void levels_every_sample(const Start& start, std::uint32_t&, std::uint32_t& level_io,
                         const std::uint32_t* steps_to, std::uint8_t* levels, unsigned n,
                         const std::uint8_t* poly9_table) {
    const Start s = start;
    unsigned i = 0;
    for (; i < n && opens_of<G>(s, events_by(s, steps_to[i])) == 0; ++i)
        levels[i] = static_cast<std::uint8_t>(s.level);
    for (; i < n; ++i) {
        const std::uint32_t e = events_after_first(s, steps_to[i] - s.count);
        levels[i] =
            static_cast<std::uint8_t>(level_moved<G, S>(s, e, opens_of<G>(s, e), poly9_table));
    }
    if (n != 0) level_io = levels[n - 1];
}

// The same for channels whose events are further apart than a sample's
// steps: between events the level stands still, so a sample before the
// next event step only repeats the last level.
template <Gate_kind G, Source_kind S>
void levels_at_events(const Start& start, std::uint32_t& next_event_io, std::uint32_t& level_io,
                      const std::uint32_t* steps_to, std::uint8_t* levels, unsigned n,
                      const std::uint8_t* poly9_table) {
    const Start s = start;
    std::uint32_t next_event = next_event_io, level = level_io;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint32_t t = steps_to[i];
        if (t >= next_event) {
            const std::uint32_t e = events_by(s, t), o = opens_of<G>(s, e);
            level = o == 0 ? s.level : level_moved<G, S>(s, e, o, poly9_table);
            // Event e + 1 falls at step count + e * reload; a stopped reload never.
            next_event = s.reload == 0 ? ~0u : s.count + e * s.reload;
        }
        levels[i] = static_cast<std::uint8_t>(level);
    }
    next_event_io = next_event;
    level_io = level;
}

using Levels_run = void (*)(const Start&, std::uint32_t&, std::uint32_t&, const std::uint32_t*,
                            std::uint8_t*, unsigned, const std::uint8_t*);

template <Gate_kind G, Source_kind S, bool Skip>
constexpr Levels_run levels_run_of = Skip ? levels_at_events<G, S> : levels_every_sample<G, S>;

// By tone control: bits 1 and 0 choose the gate, bits 2 and 3 the source
// (tone control 0 only runs in a state poked by hand, and then reads Poly4).
template <bool Skip>
constexpr Levels_run levels_for_tone[16] = {
    levels_run_of<EVERY, POLY4, Skip>,    levels_run_of<EVERY, POLY4, Skip>,
    levels_run_of<BY_DIV31, POLY4, Skip>, levels_run_of<BY_POLY5_ZERO, POLY4, Skip>,
    levels_run_of<EVERY, PURE, Skip>,     levels_run_of<EVERY, PURE, Skip>,
    levels_run_of<BY_DIV31, PURE, Skip>,  levels_run_of<BY_POLY5_ZERO, PURE, Skip>,
    levels_run_of<EVERY, POLY9, Skip>,    levels_run_of<EVERY, POLY5, Skip>,
    levels_run_of<BY_DIV31, POLY5, Skip>, levels_run_of<BY_POLY5_ZERO, POLY5, Skip>,
    levels_run_of<EVERY, PURE, Skip>,     levels_run_of<EVERY, PURE, Skip>,
    levels_run_of<BY_DIV31, PURE, Skip>,  levels_run_of<BY_POLY5_ZERO, PURE, Skip>,
};

void stopped_levels(const Start&, std::uint32_t&, std::uint32_t& level, const std::uint32_t*,
                    std::uint8_t* levels, unsigned n, const std::uint8_t*) {
    for (unsigned i = 0; i < n; ++i)
        levels[i] = static_cast<std::uint8_t>(level);
}

Levels_run levels_run_for(const Start& s, std::uint32_t divisor) {
    if (s.count == 0) return stopped_levels;
    // Fewer steps per sample (at most divisor / 256 + 1) than between events?
    return (divisor >> 8) + 1 < s.reload ? levels_for_tone<true>[s.tone & 15u]
                                         : levels_for_tone<false>[s.tone & 15u];
}

// The channel's fields after `total` steps; `last_level` is its level at the
// last sample, which was written after exactly `total` steps.
void finish(Tia_sound_state* st, int c, const Start& s, std::uint32_t total,
            std::uint8_t last_level) {
    st->out_level[c] = last_level;
    if (s.count == 0) return; // stopped: nothing moved
    const std::uint32_t e = events_by(s, total);
    if (e == 0) {
        st->div_count[c] = static_cast<std::uint8_t>(s.count - total);
        return;
    }
    const std::uint32_t since = total - s.count;
    st->div_count[c] = static_cast<std::uint8_t>(
        s.reload == 0 ? 0 : s.reload - (since - s.reload * Tia_div_quot_by(since, s.recip)));
    st->poly5_pos[c] = static_cast<std::uint8_t>(Tia_div_rem<31>(s.p5 + e));

    const std::uint32_t t = s.tone;
    if (t == 8) {
        st->poly9_pos[c] = static_cast<std::uint16_t>(Tia_div_rem<TIA_POLY9_SIZE>(s.p9 + e));
    } else if ((t & 12u) == 0) { // the 4-bit source moves once per event let through
        std::uint32_t o = e;
        if ((t & 3u) == 2u) o = opens_of<BY_DIV31>(s, e);
        if ((t & 3u) == 3u) o = opens_of<BY_POLY5_ZERO>(s, e);
        st->poly4_pos[c] = static_cast<std::uint8_t>(Tia_div_rem<15>(s.p4 + o));
    }
}

} // namespace

void Tia_process(Tia_sound_state* st, double* out, std::uint16_t count) {
    if (count == 0) return;
    const Start a = start_of(st, 0), b = start_of(st, 1);
    const std::uint32_t divisor = st->divisor;
    const Levels_run run_a = levels_run_for(a, divisor), run_b = levels_run_for(b, divisor);
    std::uint32_t acc = st->sample_acc;
    std::uint32_t total = 0; // steps so far in this call, below 65535 * 256
    std::uint32_t next_a = a.count, next_b = b.count; // step of each channel's next event
    std::uint32_t now_a = a.level, now_b = b.level;   // each channel's current level

    // In blocks: the steps to each sample, then each channel's levels, then the mix.
    constexpr unsigned block = 256;
    std::uint32_t steps_to[block];
    std::uint8_t level_a[block], level_b[block];
    for (unsigned done = 0; done < count;) {
        const unsigned n = count - done < block ? count - done : block;
        for (unsigned i = 0; i < n; ++i) {
            const std::uint32_t k = acc >> 8;
            total += k == 0 ? 256u : k;
            steps_to[i] = total;
            acc = ((acc & 255u) + divisor) & 0xFFFFu;
        }
        run_a(a, next_a, now_a, steps_to, level_a, n, st->poly9_table);
        run_b(b, next_b, now_b, steps_to, level_b, n, st->poly9_table);
        for (unsigned i = 0; i < n; ++i) {
            out[done + i] = static_cast<double>(level_a[i] + level_b[i]) * Tia_output_scale;
        }
        done += n;
        if (done == count) {
            finish(st, 0, a, total, level_a[n - 1]);
            finish(st, 1, b, total, level_b[n - 1]);
        }
    }
    st->sample_acc = static_cast<std::uint16_t>(acc);
}

void Tia_sound_process(Tia_sound_state* st, double* out, block_length frames) {
    while (frames > 0) {
        const block_length n = frames < 65535 ? frames : 65535;
        Tia_process(st, out, static_cast<std::uint16_t>(n));
        out += n;
        frames -= n;
    }
}
