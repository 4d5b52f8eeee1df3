// The repeat engine of selkin~.
//
// What it means is written out plainly in reference/selkin_reference.h: a
// per-sample state machine that the tests compare this engine with, bit for
// bit, in both sample widths, separate and in place. Everything here and in
// selkin_engine.cpp / selkin_runs.cpp (runs up to the next frame boundary,
// chunks of four vectors, a second AVX2 build of the loops picked at load)
// is speed, not meaning.
//
// The engine watches the bin-index (sync) signal of fft~, and when armed with
// a number of frames waits for the next frame start, then outputs a running
// sample counter for that many whole frames, one end marker (-0.1) on the
// first sample of the frame after them, and -1 from then on. "powerlock"
// copies the input through unchanged instead.
//
// Knows nothing of the host: a plain record and free functions on plain
// sample buffers. The binding embeds the record right after the signal header.
//
// Ranges and units:
//   repeat_count  any signed 64-bit value; only a positive one arms a repeat
//   frames_left   frames still to count, the frame in progress included
//   pass_through  0 or 1
//   waiting       0 or 1
//   prev_in       the last input sample examined (any double, NaN included)
//   counter       the next counter value to output: a whole number in
//                 [0, 2^53]; whole numbers up to 2^53 are exact in double
//   block size n  0 or more samples (a negative n is treated as 0)
//   output        the input (pass-through), counter values 0, 1, 2, ...,
//                 -0.1 (end marker, nearest in the sample width) or -1
//
// Threads: the message operations run on the host's message thread, the block
// routines on its audio thread. Every field is a relaxed atomic, so each read
// and write covers the whole field without a data race; a message that
// arrives during a block takes effect within that block or from the next one
// on, and a block never overwrites what a message wrote meanwhile.
#pragma once

#include "block_length.h"

#include <atomic>
#include <cstdint>

struct selkin_engine {
    std::atomic<std::int64_t> repeat_count{0}; // frames that "bang" repeats
    std::atomic<std::int64_t> frames_left{0};  // decremented at each boundary while counting
    std::atomic<std::int64_t> pass_through{0}; // non-zero: copy input to output
    std::atomic<std::int64_t> waiting{0};      // non-zero: armed, waiting for a frame start
    std::atomic<double> prev_in{0.0};          // audio thread; reset by the 32-bit chain
    std::atomic<double> counter{0.0};          // audio thread; reset by the 32-bit chain
};

static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<double>::is_always_lock_free);

// A new object: Idle, with the count a later "bang" repeats. prev_in and
// counter start at 0.0, the values a 32-bit chain gives them.
void selkin_engine_init(selkin_engine* e, std::int64_t repeat_count);

// "bang": repeat repeat_count frames from the next frame start. A count that is
// not positive (no positive number received yet) acts as "stop".
void selkin_engine_bang(selkin_engine* e);
// "int": n > 0 sets the count and arms it; n <= 0 acts as "stop" and keeps
// repeat_count.
void selkin_engine_int(selkin_engine* e, std::int64_t n);
// "float": truncated toward zero, then as "int"; NaN and values outside the
// signed 64-bit range act as "stop".
void selkin_engine_float(selkin_engine* e, double f);
// "stop": Idle (-1) from the next block on, without an end marker.
void selkin_engine_stop(selkin_engine* e);
// "powerlock": copy input to output until "bang", "int", "float" or "stop".
void selkin_engine_powerlock(selkin_engine* e);

// What the host's 32-bit chain build does: prev_in and counter back to 0.0.
void selkin_engine_chain_reset(selkin_engine* e);

// f truncated toward zero; 0 for NaN, infinities and values outside the
// signed 64-bit range.
std::int64_t selkin_truncate_count(double f);

// Processes one block. `out` may be the same memory as `in`. The 32-bit
// routine compares samples in single precision, counts in double precision
// and rounds each counter value to the nearest float.
void selkin_engine_process(selkin_engine* e, const float* in, float* out, block_length n);
void selkin_engine_process(selkin_engine* e, const double* in, double* out, block_length n);
