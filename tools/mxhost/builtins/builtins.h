// Signal sources built into the runner: constant, sine, noise, ramp and a WAV
// file player. They are ordinary host classes, made from box text like any
// external and registered through the same host interface; they live in the
// runner instead of a module so that patches can feed externals without any
// other module present.
#pragma once

#include <cstdint>
#include <string>

namespace mxhost {

void sig_setup();   // sig~ VALUE
void sine_setup();  // sine~ HZ [AMPLITUDE [OFFSET]]
void noise_setup(); // noise~ [SEED [AMPLITUDE]]
void ramp_setup();  // ramp~ LENGTH
void wav_setup();   // wav~ FILE

// wav~ holds its file in memory as one channel of doubles: 8 bytes a frame.
// Longer files are refused (2^25 frames: 256 MiB, about 12 minutes at 44100 Hz).
constexpr std::int64_t wav_play_max_frames = std::int64_t{1} << 25;

// Registers every built-in class; call once, before the first box is made.
void builtins_setup();

// Relative file names given to wav~ are looked up here first, then in the
// current folder. The runner sets it to the script's folder.
void wav_set_base_dir(std::string dir);

} // namespace mxhost
