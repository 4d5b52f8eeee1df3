// Everything a tivok~ object keeps besides the host's header: the generator,
// the two rates its divisor comes from, and the hand-over that brings register
// writes from the message thread to the generator. Plain record, no host.
//
// Ranges:
//   registers       any int64 written; the low 8 bits reach the register,
//                   which masks them to its width (tia_sound.h)
//   playback_rate   any double (tivok_divisor.h maps it, NaN and infinities
//                   included)
//   sample_rate     Hz, above 0 (44100 when the host's is not)
//   block           0 .. INT32_MAX samples of 0 .. 0.9375
#pragma once

#include "block_length.h"
#include "tia_handover.h"
#include "tia_sound.h"

#include <atomic>

// A value-initialised record (tivok_chip{}) is all zeros, playback rate 1 and
// 44100 Hz; tivok_chip_init then makes it a new object's.
struct tivok_chip {
    Tia_sound_state tia{};                    // owned by the audio side once audio runs
    std::atomic<double> playback_rate{1.0};   // any value; mapped by tivok_divisor
    std::atomic<double> sample_rate{44100.0}; // Hz, always above 0
    Tia_handover handover{};                  // register writes on their way to `tia`
};

static_assert(std::atomic<double>::is_always_lock_free);

// A new object: the generator reset with divisor 256 (which draws its 9-bit
// sequence from std::rand), the host's sample rate (44100 Hz when that is not
// above 0), nothing pending.
void tivok_chip_init(tivok_chip* s, double host_sample_rate);

// Message side: a write of the low 8 bits of `value` to a sound register,
// taking effect at the start of the next block.
void tivok_chip_write(tivok_chip* s, std::uint16_t reg, std::int64_t value);

// Audio side, one block: applies the writes made since the last block, sets
// the divisor from the two rates, and generates n samples.
void tivok_chip_process(tivok_chip* s, double* out, block_length n);
