#include "pc/link/LinkStop.h"

#include <windows.h>

namespace {
volatile LONG requested = 0;
volatile LONG pending = 0;
} // namespace

void requestLinkStop() {
    InterlockedExchange(&requested, 1);
    InterlockedExchange(&pending, 1);
}

bool linkStopRequested() { return requested != 0; }

bool linkStopPending() { return pending != 0; }

bool takeLinkStop() { return InterlockedExchange(&pending, 0) != 0; }
