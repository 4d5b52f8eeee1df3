/*
 * Registers the sig~, sine~, noise~, ramp~ and wav~ classes in one call.
 */
#include "builtins.h"

namespace mxhost {

void builtins_setup() {
    sig_setup();
    sine_setup();
    noise_setup();
    ramp_setup();
    wav_setup();
}

} // namespace mxhost
