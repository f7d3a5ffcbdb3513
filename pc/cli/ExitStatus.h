// romwright-pc's exit status: which step ended the run. --help and the
// read-me list them; scripts may test for them.
#pragma once

enum ExitStatus {
    exitUpdated = 0,  // the handheld runs the device updater: finish there
    exitDeclined = 1, // the owner did not go on at the welcome text
    exitUsage = 2,    // the command line was wrong
    exitBadFiles = 3, // the update image or the package cannot be read
    exitNoDevice = 4, // the connection probe failed
    exitTransfer = 5, // the files could not be copied to the handheld
    exitInstall = 6,  // the install-and-start request failed
    exitLocal = 7,    // the log or the password file could not be used
    exitStopped = 8,  // stopped by Ctrl-C or SIGTERM; what was sent is removed
};
