// The owner's record of a run, kept only when the program is asked for one
// (romwright.exe /log, romwright-pc --log): one line an event, each prefixed
// by the time since the log was opened, written as it happens so that a
// killed program keeps what came before. Until a log is opened every call
// does nothing, so the code that reaches the handheld logs unconditionally.
// No password and no file content is ever passed here.
#pragma once

#include "pc/link/LocalPath.h"

// Opens (replacing) the log at path; false when it cannot be written.
bool openAttemptLog(const LocalPath& path);
bool attemptLogOpen();
void closeAttemptLog();

// One line, printf-style, without its line end; a line longer than the log
// takes is cut.
void attemptLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
