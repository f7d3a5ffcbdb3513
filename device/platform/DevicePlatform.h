// The handheld's kernel and firmware as the device updater reaches them. The
// handheld implementation uses the real addresses, device files and shell; the
// host implementation serves the same calls from the simulator's device root.
#pragma once

// The installed firmware's version record (0xE8FF4000 on the handheld);
// null when the host has no simulated flash to show.
const volatile unsigned char* firmwareVersionRecord();

// The hand-off window (0xF2800000, at least 0x1000020 writable bytes); null
// when the host cannot provide it.
unsigned char* handOffWindow();

// Hands a command to the shell and waits for it; its result is not examined.
void runShellCommand(const char* command);

// Opens a device file, issues one ioctl on it and closes it; results are not
// examined.
void deviceIoctl(const char* devicePath, int openFlags, unsigned long request, unsigned long argument);
