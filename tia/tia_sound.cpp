#include "tia_sound.h"

#include <cstdlib>

namespace {

// Bit p is the value of the sequence at position p.
constexpr std::uint32_t poly4_mask = 0x6BC4u;     // 15 steps
constexpr std::uint32_t poly5_mask = 0x3D44E0CBu; // 31 steps

constexpr double output_scale = 0.00390625; // 1/256

inline bool poly4_bit(unsigned pos) {
    return ((poly4_mask >> pos) & 1u) != 0;
}
inline bool poly5_bit(unsigned pos) {
    return ((poly5_mask >> pos) & 1u) != 0;
}

// One divider event of a channel with tone control `tone` and volume `vol`:
// advance the 5-bit position, reload the counter, then update the level if
// the gate (bits 1 and 0 of the tone control) lets the event through.
inline void channel_event(Tia_sound_state* st, int c, std::uint8_t tone, std::uint8_t vol) {
    std::uint8_t p5 = static_cast<std::uint8_t>(st->poly5_pos[c] + 1u);
    if (p5 == 31) p5 = 0;
    st->poly5_pos[c] = p5;
    st->div_count[c] = st->div_reload[c];

    if (tone & 2u) {
        const bool open = (tone & 1u) ? !poly5_bit(p5) : Div31[p5] == 1;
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
            st->out_level[c] = poly5_bit(p5) ? 0 : vol;
        }
    } else { // 4-bit sequence
        std::uint8_t p4 = static_cast<std::uint8_t>(st->poly4_pos[c] + 1u);
        if (p4 == 15) p4 = 0;
        st->poly4_pos[c] = p4;
        st->out_level[c] = poly4_bit(p4) ? 0 : vol;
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

const std::uint8_t Div31[31] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

int Tia_register_channel(std::uint16_t reg) {
    switch (reg) {
    case TIA_AUDC0:
    case TIA_AUDF0:
    case TIA_AUDV0:
        return 0;
    case TIA_AUDC1:
    case TIA_AUDF1:
    case TIA_AUDV1:
        return 1;
    default:
        return -1;
    }
}

void Tia_store_register(std::uint16_t reg, std::uint8_t value, std::uint8_t* tone,
                        std::uint8_t* freq, std::uint8_t* vol) {
    switch (reg) {
    case TIA_AUDC0:
    case TIA_AUDC1:
        *tone = static_cast<std::uint8_t>(value & 0x0Fu);
        break;
    case TIA_AUDF0:
    case TIA_AUDF1:
        *freq = static_cast<std::uint8_t>(value & 0x1Fu);
        break;
    default:
        *vol = static_cast<std::uint8_t>((value << 3) & 0x78u);
        break;
    }
}

std::uint8_t Tia_reload_value(std::uint8_t tone, std::uint8_t freq) {
    if (tone == 0) return 0;
    unsigned n = freq + 1u;
    if ((tone & 0x0Cu) == 0x0Cu) n *= 3u;
    return static_cast<std::uint8_t>(n);
}

void Update_tia_sound(Tia_sound_state* st, std::uint16_t reg, std::uint8_t value) {
    const int c = Tia_register_channel(reg);
    if (c < 0) return;
    Tia_store_register(reg, value, &st->tone_ctl[c], &st->freq_ctl[c], &st->vol_ctl[c]);

    const std::uint8_t n = Tia_reload_value(st->tone_ctl[c], st->freq_ctl[c]);
    // At tone control 0 the level follows the volume on every write.
    if (st->tone_ctl[c] == 0) st->out_level[c] = st->vol_ctl[c];
    if (n == st->div_reload[c]) return;

    st->div_reload[c] = n;
    // A running counter runs out first; the next event reloads the new value.
    if (st->div_count[c] == 0 || n == 0) st->div_count[c] = n;
}

void Tia_sound_reset(Tia_sound_state* st, std::uint16_t divisor) {
    for (int i = 0; i < TIA_POLY9_SIZE; ++i) {
        st->poly9_table[i] = static_cast<std::uint8_t>(std::rand() & 1);
    }
    st->divisor = divisor;
    st->sample_acc = 0;
    for (int c = 0; c < 2; ++c) {
        st->poly4_pos[c] = 0;
        st->poly5_pos[c] = 0;
        st->poly9_pos[c] = 0;
        st->div_count[c] = 0;
        st->div_reload[c] = 0;
        st->tone_ctl[c] = 0;
        st->freq_ctl[c] = 0;
        st->vol_ctl[c] = 0;
        st->out_level[c] = 0;
    }
}

void Tia_sound_init(Tia_sound_state* st, std::uint16_t step_freq, std::uint16_t output_freq) {
    const std::uint32_t q =
        output_freq == 0 ? 0u : (std::uint32_t{step_freq} * 256u) / std::uint32_t{output_freq};
    Tia_sound_reset(st, static_cast<std::uint16_t>(q & 0xFFFFu));
}

void Tia_process(Tia_sound_state* st, double* out, std::uint16_t count) {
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
                static_cast<double>(st->out_level[0] + st->out_level[1]) * output_scale;
            acc = static_cast<std::uint16_t>(acc + divisor);
        }
    }
    st->sample_acc = acc;
}
