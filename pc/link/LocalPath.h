// A path on this PC, in the platform's own form: wide on Windows, where a
// folder may have characters the ANSI code page cannot spell, and bytes with
// "/" elsewhere. The only platform test above the link's seam.
#pragma once

#include <string>

#if defined(_WIN32)
typedef std::wstring LocalPath;
const wchar_t localPathSeparator = L'\\';
#else
typedef std::string LocalPath;
const char localPathSeparator = '/';
#endif

// The full path of this process's program file; empty if the system cannot tell.
LocalPath programFilePath();

// A path as UTF-8 text, for the log and the terminal.
std::string localPathText(const LocalPath& path);
