// A progress line on standard error for long runs, shown only when standard
// error is a terminal: "run: 12.0 s of 60.0 s (20%), 85x real time".
#pragma once

#include <chrono>

namespace mxhost {

class Progress {
  public:
    // `total_seconds` of audio are about to be rendered.
    explicit Progress(double total_seconds);
    ~Progress(); // clears the line
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(double done_seconds);

  private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    double total_;
    Clock::time_point start_;
    Clock::time_point last_;
    bool drawn_ = false;
};

} // namespace mxhost
