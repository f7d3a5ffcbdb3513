// Ctrl-C (SIGINT) and a termination request (SIGTERM) during a run: the
// first asks the link to stop, so the step in hand ends and cleans up what it
// sent; a second ends the program at once, as the signal does by default.
#pragma once

void stopOnSignals();

// The signal that asked for the stop, 0 when none came.
int stopSignal();
