// Until the FTP client (FtpConnection, FtpTransfer) stands on the link's seam,
// the native build has no transfer: the step fails, and says why in the log.
#include "pc/cli/FileTransfer.h"

#include "pc/link/LinkLog.h"

bool transferFiles(const DeviceAddress&, const LocalPath&, const LocalPath&, ProgressReport, void*) {
    attemptLog("transfer: this build has no FTP client yet");
    return false;
}
