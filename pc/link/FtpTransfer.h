// Upload of the updater package and the update image to the handheld's FTP
// server, with size checks and clean-up of what was sent when anything fails
// or stalls. Every wait is bounded (FtpConnection.h), and nothing of an
// attempt runs on once it has returned.
#pragma once

#include <windows.h>

#include <string>

#include "pc/link/FtpConnection.h"
#include "pc/link/ProgressTarget.h"
#include "cmake/SystemFacts.h"

// The limits the program runs with; tests shorten them.
const FtpLimits ftpLimits = {facts::ftpConnectLimitMs, facts::ftpStallLimitMs, facts::ftpListingLimitMs};

// Writes the local file, fileSize bytes as it was sized before the transfer,
// to remoteName in the connection's current remote directory, 512 KiB at a
// time, posting the percentage to progress (when it names a window) after
// each chunk. TRUE when the file still had that size, all of it was accepted
// and the server reported the file complete.
BOOL UploadFile(CFtpConnection& connection,
                const std::wstring& localPath,
                const std::string& remoteName,
                const ProgressTarget& progress,
                unsigned long long fileSize,
                long long nTotal,
                long long nOffset);

// The whole transfer from the files in programDir to the FTP server at
// serverAddress (dotted text); CDeviceLink::TransferFiles() runs it with the
// device address and the program directory. A failure deletes what it sent,
// on a fresh connection when the session's own no longer answers.
BOOL transferUpdateFiles(const std::string& serverAddress,
                         const std::wstring& programDir,
                         const ProgressTarget& progress,
                         const FtpLimits& limits = ftpLimits);
