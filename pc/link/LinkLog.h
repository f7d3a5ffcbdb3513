// The attempt log as the link's portable code writes to it. On Windows these
// are AttemptLog.cpp's and LinkLogText.cpp's (declared there with Windows'
// types, the same functions); on POSIX, posix/LinkLogBeforeOneSource.cpp's,
// until those two files are one source over the seam (LinkLogFile.h,
// LinkClock.h, LinkSockets.h) for both. A file includes this or those, never
// both.
#pragma once

#include <cstddef>
#include <string>

#include "pc/link/LocalPath.h"

// Opens (replacing) the log at path; false when it cannot be written. Until
// then every line is dropped.
bool openAttemptLog(const LocalPath& path);
bool attemptLogOpen();
void closeAttemptLog();

// One line, printf-style, without its line end, after the time since the log
// was opened.
void attemptLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A system error number with its name.
std::string errorWithName(unsigned long code);

// "60 s", "2.5 s".
std::string secondsText(unsigned long ms);

// "connected", "refused: <error>", "no answer within 10 s: <error>" or
// "failed: <error>" for a connect that ended with error (0: connected).
std::string connectOutcomeText(unsigned long error, unsigned long limitMs);

// A line for a person: printable ASCII as it is, \r, \\ and \xNN; at most
// maxBytes, then how long it was in all.
std::string printableLine(const std::string& bytes, std::size_t maxBytes = 200);

// A line the bridge client sends, without its line feed; a PASS line's
// password never shows.
std::string bridgeLineForLog(const std::string& line);

// line with every occurrence of secret (when not empty) as ******.
std::string withoutSecret(const std::string& line, const std::string& secret);
