#include "interrupt.h"

#include <csignal>

namespace mxhost {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;
struct sigaction g_previous {};

extern "C" void on_interrupt(int) {
    g_interrupted = 1;
}

} // namespace

InterruptWatch::InterruptWatch() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previous);
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &g_previous, nullptr);
}

bool InterruptWatch::interrupted() {
    return g_interrupted != 0;
}

} // namespace mxhost
