// Ctrl-C during a run stops it between two chunks, so the files are closed
// whole; outside runs it acts as usual. One implementation per system.
#pragma once

namespace mxhost {

// While one exists, Ctrl-C is noted instead of ending the program.
class InterruptWatch {
  public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True once Ctrl-C was pressed since the watch began.
    static bool interrupted();
};

} // namespace mxhost
