/*
 * Applies sound-register writes to the generator state, and resets that state. A write finds its
 * channel and is masked into the register it names. The channel's divider reload value is then
 * derived again from tone and frequency, and the counter and, at tone control 0, the level follow
 * from that.
 */
#include "tia_sound.h"

#include <cstdlib>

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
        *vol = static_cast<std::uint8_t>((unsigned{value} << 3) & 0x78u);
        break;
    }
}

std::uint8_t Tia_reload_value(std::uint8_t tone, std::uint8_t freq) {
    if (tone == 0) return 0;
    unsigned n = freq + 1u;
    // Tone controls 12..15 triple the period, so frequency 31 gives 32 * 3 = 96, the largest
    // count.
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
    // A write that leaves the reload value unchanged leaves the counter running untouched.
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
    // step_freq * 256 stays below 2^24, so it cannot overflow; for example, 31400 steps at 44100
    // Hz gives 8038400 / 44100 = 182, about 0.71 steps per sample.
    const std::uint32_t q =
        output_freq == 0 ? 0u : (std::uint32_t{step_freq} * 256u) / std::uint32_t{output_freq};
    Tia_sound_reset(st, static_cast<std::uint16_t>(q & 0xFFFFu));
}
