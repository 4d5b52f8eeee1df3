// The TIA generator written the plain way: one emulated step at a time,
// exactly as the chip counts. It is what Tia_process means; Tia_process
// jumps over the steps between two samples for speed and must give the same
// bits. Linked only by the tests and the benchmarks.
#pragma once

#include "tia_sound.h"

#include <cstdint>

// Tia_process, one step at a time.
void Tia_process_by_step(Tia_sound_state* st, double* out, std::uint16_t count);
