// The owner's record of a run, kept only when romwright.exe is started with
// /log: one line an event, each prefixed by the time since the log was
// opened, written as it happens so that a killed program keeps what came
// before. Until a log is opened every call does nothing, so the code that
// reaches the handheld logs unconditionally. No password and no file
// content is ever passed here.
#pragma once

#include <windows.h>

#include <string>

// Opens (replacing) the log at path; false when it cannot be written.
bool openAttemptLog(const std::wstring& path);
bool attemptLogOpen();
void closeAttemptLog();

// One line, printf-style, without its line end.
void attemptLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// "WSAECONNREFUSED (10061)", "ERROR_FILE_NOT_FOUND (2)": a system or Winsock
// error number with its name, for a person reading the log.
std::string errorWithName(DWORD code);
