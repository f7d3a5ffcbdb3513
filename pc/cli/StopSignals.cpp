#include "pc/cli/StopSignals.h"

#include <signal.h>

#include <cstring>

#include "pc/link/LinkStop.h"

namespace {

volatile sig_atomic_t received = 0;

void onStopSignal(int signal) {
    received = signal;
    requestLinkStop();
}

} // namespace

void stopOnSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait ends with the signal. SA_RESETHAND: the second
    // signal finds the default action again.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() { return received; }
