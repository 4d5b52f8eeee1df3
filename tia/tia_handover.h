// Hands register writes from the message thread to the thread that runs the
// generator, so that every write takes effect wholly between two generator
// calls, in the order the writes were made, without a lock, in fixed memory,
// and without ever dropping a write however many arrive between two calls.
//
// Why a fixed-size record is enough. A write to channel c touches only c's
// fields. The registers and div_reload are written only by writes (the
// generator only reads them), so the message side keeps its own copy of them
// (`shadow`) that always equals what the generator's state holds once every
// handed-over write has been applied. With that copy each write is known in
// full: its register value, the reload value before it (r) and after it (n).
// What the message side cannot know is the generator's div_count and
// out_level, but a write acts on each of them as one of a few maps, chosen
// from known values:
//   out_level:  keep, or set(vol) when the tone control is 0 after the store;
//   div_count:  keep when n == r; set(0) when n != r and n == 0;
//               start(n) when n != r and n != 0, where start(n) maps 0 to n
//               and leaves every other count alone.
// These maps are closed under composition (then = applied after):
//   keep then m = m;   m then keep = m;   anything then set(b) = set(b);
//   set(a) then start(n) = set(a == 0 ? n : a);
//   start(a) then start(n) = start(a)   (a != 0, so a 0 count becomes a, which
//                                         start(n) leaves alone; others stay).
// So any sequence of writes folds into one map per field and channel, plus the
// final registers and reload values, and applying that fold once gives exactly
// the state that applying the writes one by one would give.
//
// Three such records circulate: one is the message side's, one is the audio
// side's, one sits in the mailbox `middle` (an index plus a "fresh" bit). A
// write takes the mailbox's record back (exchange), folds itself into it if it
// was still fresh (or starts a new fold if it was already taken), and
// republishes it fresh. The audio side swaps its record with a fresh one and
// applies it. All exchanges are acquire-release, so whoever receives a record
// sees everything its previous owner did to it.
#pragma once

#include "tia_sound.h"

#include <atomic>
#include <cstdint>

enum Tia_map_kind : std::uint8_t { TIA_MAP_KEEP, TIA_MAP_SET, TIA_MAP_START };

// One folded map of a generator-owned field: keep, set(value), start(value).
struct Tia_field_map {
    std::uint8_t kind;
    std::uint8_t value;
};

// The net effect of a run of writes.
struct Tia_pending_writes {
    std::uint8_t tone_ctl[2], freq_ctl[2], vol_ctl[2], div_reload[2];
    Tia_field_map div_count[2];
    Tia_field_map out_level[2];
};

struct Tia_handover {
    Tia_pending_writes slot[3];
    std::atomic<std::uint8_t> middle; // slot index | TIA_HANDOVER_FRESH
    // Message side only.
    std::uint8_t writer_slot;
    std::uint8_t shadow_tone[2], shadow_freq[2], shadow_vol[2], shadow_reload[2];
    // Audio side only.
    std::uint8_t reader_slot;
};

enum : std::uint8_t { TIA_HANDOVER_FRESH = 0x80, TIA_HANDOVER_INDEX = 0x03 };

// Starts the hand-over for a generator state as it is now (nothing pending).
// Call before either thread uses it.
void Tia_handover_init(Tia_handover* h, const Tia_sound_state* st);

// Message side: the register write of Update_tia_sound, to be applied later.
// Any register number other than the six sound registers is ignored.
void Tia_handover_write(Tia_handover* h, std::uint16_t reg, std::uint8_t value);

// Audio side, between two generator calls: applies every write made since the
// last call, as if each had been applied by Update_tia_sound in order.
// Returns true when there was something to apply.
bool Tia_handover_apply(Tia_handover* h, Tia_sound_state* st);
