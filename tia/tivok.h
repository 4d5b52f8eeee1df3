// The tivok~ object record, shared by the binding and by tests that look
// inside a live object.
#pragma once

#include "max_api.h"
#include "tia_handover.h"
#include "tia_sound.h"

#include <atomic>

struct t_tivok {
    t_pxobject x_obj;
    Tia_sound_state tia;               // owned by the audio side once audio runs
    std::atomic<double> playback_rate; // any value; mapped by tivok_divisor
    std::atomic<double> sample_rate;   // Hz, always above 0
    Tia_handover handover;             // register writes on their way to `tia`
};
