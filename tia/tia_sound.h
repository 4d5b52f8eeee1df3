// The two sound channels of the Atari 2600's Television Interface Adaptor:
// the register model (six write-only registers, their derived divider values)
// and the sample generator, which jumps over the steps between two samples
// (reference/ keeps the step-by-step generator it is tested against).
// Plain record, plain functions, no host.
//
// Names: Tia_sound_state, Tia_sound_init, Update_tia_sound, Tia_process and
// Div31 are fixed names of this core, kept as they are; they do not follow the
// kernels' <prefix>_<unit>_<operation> rule. The core's other names take its
// prefix, Tia_ (Tia_sound_reset, Tia_sound_process, Tia_handover_*).
//
// Ranges:
//   registers   tone 0..15, frequency 0..31, volume 0..15 (held as 0, 8 .. 120)
//   divisor     generator steps per output sample in 8.8 fixed point (256 = 1)
//   output      0 .. 0.9375 in steps of 1/32 (sum of both levels / 256)
#pragma once

#include "block_length.h"

#include <cstdint>

// Register numbers: the chip's own addresses of the six sound registers.
enum : std::uint16_t {
    TIA_AUDC0 = 0x15, // tone control, channel 1
    TIA_AUDC1 = 0x16, // tone control, channel 2
    TIA_AUDF0 = 0x17, // frequency, channel 1
    TIA_AUDF1 = 0x18, // frequency, channel 2
    TIA_AUDV0 = 0x19, // volume, channel 1
    TIA_AUDV1 = 0x1A  // volume, channel 2
};

enum { TIA_POLY9_SIZE = 511 };

// Per-channel arrays: index 0 is channel 1, index 1 is channel 2. The
// fixed-width fields wrap exactly as their widths say.
struct Tia_sound_state {
    std::uint8_t poly9_table[TIA_POLY9_SIZE]; // 0 or 1, random bits drawn at reset
    std::uint8_t poly4_pos[2];                // 0..14
    std::uint8_t poly5_pos[2];                // 0..30, also the index into Div31
    std::uint16_t poly9_pos[2];               // 0..510
    std::uint8_t div_count[2];                // 0..96, 0 while stopped
    std::uint8_t div_reload[2];               // 0 (stopped), F + 1 or 3 * (F + 1)
    std::uint8_t tone_ctl[2];                 // 0..15
    std::uint8_t freq_ctl[2];                 // 0..31
    std::uint8_t vol_ctl[2];                  // 0, 8 .. 120
    std::uint8_t out_level[2];                // 0 or the channel's vol_ctl
    std::uint16_t divisor;                    // steps per sample, 8.8 fixed point
    std::uint16_t sample_acc;                 // resampling accumulator
};

// The 31-step divide-by-31 gate: open at positions 1 and 19 of the 5-bit sequence.
inline constexpr std::uint8_t Div31[31] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Resets the state: fills poly9_table from std::rand() (511 draws, index order,
// lowest bit of each; never seeds), sets divisor to the low 16 bits of
// step_freq * 256 / output_freq and everything else to 0. An output_freq of 0
// is outside the contract; it gives divisor 0 rather than a division by zero.
void Tia_sound_init(Tia_sound_state* st, std::uint16_t step_freq, std::uint16_t output_freq);

// The same reset with the divisor given directly.
void Tia_sound_reset(Tia_sound_state* st, std::uint16_t divisor);

// Writes `value` to the sound register numbered `reg` (TIA_AUDC0..TIA_AUDV1)
// and derives the channel's reload value, counter and (tone control 0) level.
// Any other register number changes nothing.
void Update_tia_sound(Tia_sound_state* st, std::uint16_t reg, std::uint8_t value);

// Writes `count` samples to `out` (room for `count` is the caller's), stepping
// the generator as many times as the resampling accumulator asks. Registers
// and volumes are taken once at the start of the call. Costs about the same
// per sample whatever the divisor: the steps between two samples are jumped
// over in one go.
void Tia_process(Tia_sound_state* st, double* out, std::uint16_t count);

// Tia_process for a block of any length: pieces of at most 65535 samples, as
// consecutive calls would write them. 0 or less writes nothing.
void Tia_sound_process(Tia_sound_state* st, double* out, block_length frames);

// ---- pieces of the register write, shared with the message-side hand-over ----

// Channel (0 or 1) of a sound register number, or -1 for any other number.
int Tia_register_channel(std::uint16_t reg);

// Stores `value`, masked to the register's width, into the register `reg`
// names (one of the three fields given). reg must be a sound register.
void Tia_store_register(std::uint16_t reg, std::uint8_t value, std::uint8_t* tone,
                        std::uint8_t* freq, std::uint8_t* vol);

// Divider reload value: 0 for tone control 0, else freq + 1, tripled when
// bits 2 and 3 of the tone control are both set (tone controls 12..15).
std::uint8_t Tia_reload_value(std::uint8_t tone, std::uint8_t freq);
