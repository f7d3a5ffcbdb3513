// The record "romwright.exe /log" keeps: where it is written, and the header
// that says which program, Windows, folder, files and address it describes.
#pragma once

#include <string>

class CDeviceLink;

// Opens the attempt log beside the program, or in the user's temporary folder
// where the program's folder cannot be written; the path in use, or empty when
// neither could be written.
std::wstring openAttemptLogFile(const std::wstring& programDir);

// The header's lines, into the open log: this program's version and release,
// the Windows version, the program folder, the two local files (sizes, the
// image's firmware version), the address the link starts with and where the
// bridge password comes from (never the password).
void writeAttemptLogHeader(CDeviceLink& link, const std::wstring& logPath);

// A wide path as the log writes it (UTF-8).
std::string logText(const std::wstring& text);

// A message box's text as one quoted line of the log: a line break as a
// space, a blank line as " / ".
std::string messageForLog(const char* text);
