#include "interrupt.h"

#include <csignal>
#include <iterator>

namespace mxhost {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// Each ends a run the same way: the user's Ctrl-C, a service manager's or
// kill's SIGTERM, a closed terminal's SIGHUP.
constexpr int watched[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(watched)]{};

extern "C" void on_interrupt(int) {
    g_interrupted = 1;
}

} // namespace

InterruptWatch::InterruptWatch() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of standard input that waits for a line returns,
    // so a script fed from a terminal or a pipe stops too.
    for (std::size_t i = 0; i < std::size(watched); ++i)
        sigaction(watched[i], &action, &g_previous[i]);
}

InterruptWatch::~InterruptWatch() {
    for (std::size_t i = 0; i < std::size(watched); ++i)
        sigaction(watched[i], &g_previous[i], nullptr);
}

bool InterruptWatch::interrupted() {
    return g_interrupted != 0;
}

} // namespace mxhost
