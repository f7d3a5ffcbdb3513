// A stop the owner asks for while the link waits (romwright-pc on Ctrl-C or a
// termination signal): the wait in hand ends at once, its step fails and
// cleans up after itself with bounds of its own, and the run ends as stopped.
// romwright.exe never asks for one. Part of the seam: on POSIX a stop wakes
// every wait (pc/link/posix/), on Windows a wait sees it when it ends.
#pragma once

// Safe to call from a signal handler.
void requestLinkStop();

// Whether a stop was asked for since the program started.
bool linkStopRequested();

// A stop asked for and not yet taken; takeLinkStop takes it, true once for
// each: the step that takes it ends. What runs afterwards (a clean-up)
// waits as ever.
bool linkStopPending();
bool takeLinkStop();
