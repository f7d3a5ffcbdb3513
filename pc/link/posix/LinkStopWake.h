// What the POSIX waits watch besides their sockets: a pipe that a stop writes
// a byte to, so that a stop asked for just before a wait still ends it.
#pragma once

// The pipe's reading end, -1 when it could not be made (a wait then ends at
// its own time).
int linkStopWakeDescriptor();

// Empties the pipe once a wait has seen it readable.
void drainLinkStopWake();
