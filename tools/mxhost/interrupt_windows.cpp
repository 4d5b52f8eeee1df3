#include "interrupt.h"

#include <atomic>
#include <windows.h>

namespace mxhost {
namespace {

// The console calls the handler on a thread of its own.
std::atomic<bool> g_interrupted{false};

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_interrupted.store(true);
    return TRUE;
}

} // namespace

InterruptWatch::InterruptWatch() {
    g_interrupted.store(false);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

InterruptWatch::~InterruptWatch() {
    SetConsoleCtrlHandler(on_console_event, FALSE);
}

bool InterruptWatch::interrupted() {
    return g_interrupted.load();
}

} // namespace mxhost
