// Ctrl-C, and on POSIX systems SIGTERM and SIGHUP, while a script runs: noted,
// so that the script stops between two lines or two run chunks and every
// recording is closed whole, its header matching its data. One
// implementation per system.
#pragma once

namespace mxhost {

// While one exists, those signals are noted instead of ending the program.
// One at a time: the runner holds one for the whole script.
class InterruptWatch {
  public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True once one of them arrived since the watch began.
    static bool interrupted();
};

} // namespace mxhost
