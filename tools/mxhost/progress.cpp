/*
 * Draws a progress line on standard error during long runs: the constructor decides once whether
 * to show it, update redraws at most every redraw_every, and the destructor erases any line drawn.
 */
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace mxhost {
namespace {

// Runs shorter than this (in seconds of audio) finish before a line would help.
constexpr double long_run_seconds = 5.0;
constexpr auto redraw_every = std::chrono::milliseconds(200);

} // namespace

Progress::Progress(double total_seconds)
    : shown_(total_seconds > long_run_seconds && isatty(STDERR_FILENO)), total_(total_seconds),
      start_(Clock::now()), last_(start_) {}

Progress::~Progress() {
    // Erases only a drawn line, so short or redirected runs leave standard error untouched.
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void Progress::update(double done_seconds) {
    if (!shown_) return;
    auto now = Clock::now();
    if (now - last_ < redraw_every) return;
    last_ = now;
    double wall = std::chrono::duration<double>(now - start_).count();
    // Speed is audio over wall time: 12 s rendered in 0.5 s shows 24x; total_ exceeds 5 whenever
    // shown, so the percentage never divides by zero.
    std::fprintf(stderr, "\r\033[Krun: %.1f s of %.1f s (%.0f%%), %.0fx real time", done_seconds,
                 total_, 100.0 * done_seconds / total_, wall > 0.0 ? done_seconds / wall : 0.0);
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace mxhost
