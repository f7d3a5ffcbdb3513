// Upload of the updater package and the update image to the handheld's FTP
// server, with size checks and clean-up of what was sent when anything fails,
// stalls or is stopped. Every wait is bounded (FtpConnection.h), and nothing
// of an attempt runs on once it has returned.
#pragma once

#include "pc/link/DeviceAddress.h"
#include "pc/link/FtpConnection.h"
#include "pc/link/LocalPath.h"
#include "pc/link/ProgressTarget.h"
#include "cmake/SystemFacts.h"

// The limits the programs run with; tests shorten them.
const FtpLimits ftpLimits = {facts::ftpConnectLimitMs, facts::ftpStallLimitMs, facts::ftpListingLimitMs};

// The package, then the image, from these local files to the handheld's FTP
// server at address, 512 KiB at a time with the percentage of both reported
// after each chunk, each checked by its size on the handheld; true when both
// are there whole. A failure deletes what it sent, on a fresh connection when
// the session's own no longer answers.
bool transferUpdateFiles(const DeviceAddress& address,
                         const LocalPath& packagePath,
                         const LocalPath& imagePath,
                         const ProgressTarget& progress,
                         const FtpLimits& limits = ftpLimits);
