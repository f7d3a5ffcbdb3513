// The update's decisions and machine steps, apart from the screens.
#pragma once

// Checks model, mains power and the update image in that order; when all pass,
// masks interrupts, blanks the display, writes the hand-off block and starts
// the flash writer. Returns the message of the first failed check, or null
// once the flash writer has been started; a host that cannot give the
// hand-off window writes no block and starts no flash writer.
const char* runUpdateSequence();

extern const char* const otherModelMessage;
extern const char* const noExternalPowerMessage;
