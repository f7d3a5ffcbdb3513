// Names of the named mutexes that keep other programs from running beside us.
#pragma once

// Held while this program runs: a second copy ends at once.
#define ROMWRIGHT_INSTANCE_MUTEX "romwright.exe"
// The handheld maker's PC synchronisation suite tests this before it starts.
#define ROMWRIGHT_SUITE_LAUNCH_MUTEX "Meridane for QV Qvpclink Group Launch Mutex Name"
