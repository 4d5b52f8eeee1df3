// The reference generator: one emulated step at a time, exactly as the chip
// counts. Tia_process (tia_process.cpp) must give the same bits.
#include "tia_reference.h"

#include "tia_sequences.h"

namespace {

// One divider event of a channel with tone control `tone` and volume `vol`:
// advance the 5-bit position, reload the counter, then update the level if
// the gate (bits 1 and 0 of the tone control) lets the event through.
inline void channel_event(Tia_sound_state* st, int c, std::uint8_t tone, std::uint8_t vol) {
    std::uint8_t p5 = static_cast<std::uint8_t>(st->poly5_pos[c] + 1u);
    if (p5 == 31) p5 = 0;
    st->poly5_pos[c] = p5;
    st->div_count[c] = st->div_reload[c];

    if (tone & 2u) {
        const bool open = (tone & 1u) ? !Tia_poly5_bit(p5) : Div31[p5] == 1;
        if (!open) return;
    }

    if (tone & 4u) { // pure tone: toggle
        st->out_level[c] = st->out_level[c] != 0 ? 0 : vol;
    } else if (tone & 8u) {
        if (tone == 8) { // 9-bit sequence
            std::uint16_t p9 = static_cast<std::uint16_t>(st->poly9_pos[c] + 1u);
            if (p9 == TIA_POLY9_SIZE) p9 = 0;
            st->poly9_pos[c] = p9;
            st->out_level[c] = st->poly9_table[p9] == 1 ? vol : 0;
        } else { // 5-bit sequence
            st->out_level[c] = Tia_poly5_bit(p5) ? 0 : vol;
        }
    } else { // 4-bit sequence
        std::uint8_t p4 = static_cast<std::uint8_t>(st->poly4_pos[c] + 1u);
        if (p4 == 15) p4 = 0;
        st->poly4_pos[c] = p4;
        st->out_level[c] = Tia_poly4_bit(p4) ? 0 : vol;
    }
}

inline void channel_step(Tia_sound_state* st, int c, std::uint8_t tone, std::uint8_t vol) {
    const std::uint8_t count = st->div_count[c];
    if (count > 1) {
        st->div_count[c] = static_cast<std::uint8_t>(count - 1u);
    } else if (count == 1) {
        channel_event(st, c, tone, vol);
    }
}

} // namespace

void Tia_process_by_step(Tia_sound_state* st, double* out, std::uint16_t count) {
    // Registers are fixed for the whole call.
    const std::uint8_t tone0 = st->tone_ctl[0], tone1 = st->tone_ctl[1];
    const std::uint8_t vol0 = st->vol_ctl[0], vol1 = st->vol_ctl[1];
    const std::uint16_t divisor = st->divisor;
    std::uint16_t acc = st->sample_acc;

    unsigned written = 0;
    while (written < count) {
        channel_step(st, 0, tone0, vol0);
        channel_step(st, 1, tone1, vol1);
        acc = static_cast<std::uint16_t>(acc - 256u);
        if (acc <= 255) {
            out[written++] =
                static_cast<double>(st->out_level[0] + st->out_level[1]) * Tia_output_scale;
            acc = static_cast<std::uint16_t>(acc + divisor);
        }
    }
    st->sample_acc = acc;
}
