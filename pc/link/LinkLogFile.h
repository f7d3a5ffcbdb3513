// The file of the owner's attempt log, on the platform's own file calls: one
// file at a time, replaced when opened, every line appended whole at its end
// as it is written, so a killed program keeps what came before.
#pragma once

#include <string>

#include "pc/link/LocalPath.h"

// Opens (replacing) the file at path; false when it cannot be written.
bool openLinkLogFile(const LocalPath& path);
bool linkLogFileOpen();
void closeLinkLogFile();

// Appends line and the platform's line end (CR LF on Windows, LF elsewhere)
// in one write; nothing when no file is open.
void writeLinkLogLine(const std::string& line);
