#include "pc/link/LinkStop.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "pc/link/posix/LinkStopWake.h"

namespace {

volatile sig_atomic_t requested = 0;
volatile sig_atomic_t pending = 0;

// Made before main runs, so that a signal handler only ever writes to it.
struct WakePipe {
    int ends[2] = {-1, -1};
    WakePipe() {
        if (pipe(ends) != 0) {
            ends[0] = ends[1] = -1;
            return;
        }
        for (int end : ends) {
            fcntl(end, F_SETFD, FD_CLOEXEC);
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        }
    }
};

WakePipe wake;

} // namespace

void requestLinkStop() {
    const int saved = errno;
    requested = 1;
    pending = 1;
    const int writeEnd = wake.ends[1];
    if (writeEnd >= 0 && write(writeEnd, "!", 1) < 0) {
        // A full pipe has woken its waits already.
    }
    errno = saved;
}

bool linkStopRequested() { return requested != 0; }

bool linkStopPending() { return pending != 0; }

bool takeLinkStop() {
    if (!pending)
        return false;
    pending = 0;
    return true;
}

int linkStopWakeDescriptor() { return wake.ends[0]; }

void drainLinkStopWake() {
    char bytes[64];
    while (read(wake.ends[0], bytes, sizeof bytes) > 0) {}
}
