#include "FtpTransfer.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "AppPath.h"
#include "AttemptLog.h"
#include "LinkLogText.h"
#include "LocalFileSize.h"
#include "PeerSockets.h"
#include "ProgramFile.h"
#include "SystemFacts.h"
#include "TransferProgress.h"

namespace {

const INTERNET_PORT ftpPort = facts::ftpPort;
const char* const ftpUser = "root";
const char* const ftpPassword = ""; // the handheld's FTP server takes root without one
const char* const remoteDirectory = facts::remoteFolder;
const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;
const DWORD chunkSize = 0x80000;
// Both files together: what 32-bit signed sizes hold, as the handheld's side
// counts them. More is refused before anything is sent.
const unsigned long long largestTransfer = 0x7FFFFFFF;
// Each chunk goes out in pieces, and the upload's data connection queues no
// more than one of them, so that a piece accepted means bytes on their way to
// the handheld, and a slow link shows progress, and drains what it still holds
// at the end, well within the limit.
const DWORD pieceSize = 0x8000;
const int dataSendQueue = pieceSize;

bool sameFileName(const char* listed, const char* name) {
    // Some servers echo the path they were asked about.
    const char* slash = strrchr(listed, '/');
    return lstrcmpA(slash ? slash + 1 : listed, name) == 0;
}

// Windows ends a stalled call by these; Wine takes them and ignores them,
// which the session's watcher makes up for.
void setClientLimits(HINTERNET client, DWORD connectLimitMs, DWORD stallLimitMs) {
    InternetSetOptionA(client, INTERNET_OPTION_CONNECT_TIMEOUT, &connectLimitMs, sizeof connectLimitMs);
    const DWORD stallOptions[] = {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                                  INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT};
    for (DWORD option : stallOptions)
        InternetSetOptionA(client, option, &stallLimitMs, sizeof stallLimitMs);
}

// The server's own answer to the client's last command, one log line each.
void logServerAnswer() {
    DWORD error = 0;
    char text[2048];
    DWORD length = sizeof text;
    if (!InternetGetLastResponseInfoA(&error, text, &length) || length == 0)
        return;
    const std::string answer(text, length < sizeof text ? length : sizeof text - 1);
    size_t at = 0;
    while (at < answer.size()) {
        size_t end = answer.find('\n', at);
        std::string line = answer.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        if (!line.empty())
            attemptLog("ftp < %s", printableLine(line).c_str());
        at = end == std::string::npos ? answer.size() : end + 1;
    }
}

// A client call's outcome: its error by name when it failed, and the server's answer.
bool logged(bool ok, const char* what, const char* on = "") {
    const DWORD error = ok ? 0 : GetLastError();
    if (!ok)
        attemptLog("ftp: %s%s%s failed: %s", what, *on ? " " : "", on, errorWithName(error).c_str());
    logServerAnswer();
    if (!ok)
        SetLastError(error);
    return ok;
}

// Whatever the client reports of a session's handles is traffic with the handheld.
void CALLBACK onClientStatus(HINTERNET, DWORD_PTR context, DWORD, LPVOID, DWORD) {
    if (context)
        reinterpret_cast<CFtpSession*>(context)->Activity();
}

} // namespace

CFtpSession::CFtpSession(const std::string& serverAddress,
                         const std::wstring& programDir,
                         const ProgressTarget& progress,
                         DWORD connectLimitMs,
                         DWORD stallLimitMs,
                         RemoteCleanup deleteOnly)
    : m_hClient(nullptr), m_hConnection(nullptr), m_hRemote(nullptr), m_hFind(nullptr), m_hLocal(nullptr),
      m_cleanup(deleteNothing), m_doing("starting"), m_doingOn(nullptr), m_failedAt(nullptr), m_failedOn(nullptr),
      m_serverAddress(serverAddress), m_programDir(programDir), m_progress(progress),
      m_dwConnectLimitMs(connectLimitMs), m_dwStallLimitMs(stallLimitMs), m_deleteOnly(deleteOnly),
      m_peerAddress(inet_addr(serverAddress.c_str())) {
    InitializeCriticalSection(&m_lock);
}

CFtpSession::~CFtpSession() { DeleteCriticalSection(&m_lock); }

// WinINet's handles and the system's are both plain pointers; none is null.
bool CFtpSession::KeepIn(void*& slot, void* handle, BOOL(WINAPI* close)(void*)) {
    EnterCriticalSection(&m_lock);
    bool kept = handle && !GivenUp();
    if (kept)
        slot = handle;
    LeaveCriticalSection(&m_lock);
    if (handle && !kept)
        close(handle);
    if (kept)
        Progress();
    return kept;
}

void CFtpSession::CloseIn(void*& slot, BOOL(WINAPI* close)(void*)) {
    EnterCriticalSection(&m_lock);
    void* handle = slot;
    slot = nullptr;
    LeaveCriticalSection(&m_lock);
    if (handle)
        close(handle);
}

bool CFtpSession::Keep(HINTERNET& slot, HINTERNET handle) { return KeepIn(slot, handle, InternetCloseHandle); }

void CFtpSession::Close(HINTERNET& slot) { CloseIn(slot, InternetCloseHandle); }

bool CFtpSession::KeepLocal(HANDLE file) {
    return KeepIn(m_hLocal, file == INVALID_HANDLE_VALUE ? nullptr : file, CloseHandle);
}

void CFtpSession::CloseLocal() { CloseIn(m_hLocal, CloseHandle); }

void CFtpSession::Interrupt() {
    // The connections end first and with a reset, the data connections before
    // the control connection: nothing of this session may reach the handheld
    // after its clean-up began, and an upload cut short must not end as a
    // complete one. Closing the handles then wakes the blocked call on
    // Windows; under Wine the reset sockets do.
    const std::vector<PeerSocket> sockets = socketsConnectedTo(m_peerAddress);
    for (const PeerSocket& s : sockets)
        if (s.peerPort != ftpPort)
            resetConnection(s.socket);
    for (const PeerSocket& s : sockets)
        if (s.peerPort == ftpPort)
            resetConnection(s.socket);
    // Innermost first, as the transfer itself closes them.
    Close(m_hFind);
    Close(m_hRemote);
    CloseLocal();
    Close(m_hConnection);
    Close(m_hClient);
}

void CFtpSession::Doing(const char* what, const char* on) {
    m_doingOn = on;
    m_doing = what;
}

bool CFtpSession::OpenSession() {
    if (!Keep(m_hClient, InternetOpenA(programFileTitle().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)))
        return false;
    setClientLimits(m_hClient, m_dwConnectLimitMs, m_dwStallLimitMs);
    InternetSetStatusCallback(m_hClient, onClientStatus);
    // No INTERNET_FLAG_PASSIVE: the handheld's server is used in active mode.
    Doing("logging in");
    attemptLog("ftp: connect to %s port %u", m_serverAddress.c_str(), static_cast<unsigned>(ftpPort));
    attemptLog("ftp > USER %s", ftpUser);
    attemptLog("ftp > PASS ******");
    HINTERNET connection = InternetConnectA(m_hClient, m_serverAddress.c_str(), ftpPort, ftpUser, ftpPassword,
                                            INTERNET_SERVICE_FTP, 0, Context());
    if (!connection) {
        const DWORD error = GetLastError();
        attemptLog("ftp: connect to %s port %u failed: %s", m_serverAddress.c_str(), static_cast<unsigned>(ftpPort),
                   errorWithName(error).c_str());
        logServerAnswer();
    } else {
        logServerAnswer();
    }
    if (!Keep(m_hConnection, connection))
        return false;
    // A login is a few short lines and must end within the limit whatever
    // comes meanwhile; after it, a listing or an upload that moves is no stall.
    WatchActivity();
    return true;
}

DWORD_PTR CFtpSession::Context() { return reinterpret_cast<DWORD_PTR>(this); }

void CFtpSession::LimitSendQueue() {
    for (const PeerSocket& s : socketsConnectedTo(m_peerAddress))
        if (s.peerPort != ftpPort)
            setsockopt(s.socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&dataSendQueue),
                       sizeof dataSendQueue);
}

BOOL CFtpSession::Run() {
    BOOL ok = FALSE;
    if (OpenSession()) {
        if (m_deleteOnly != deleteNothing) {
            Doing("changing the directory to", remoteDirectory);
            attemptLog("ftp > CWD %s", remoteDirectory);
            ok = logged(FtpSetCurrentDirectoryA(m_hConnection, remoteDirectory), "CWD", remoteDirectory);
            if (ok)
                FailAfterCleanup(m_deleteOnly);
        } else {
            ok = SendBothFiles();
        }
    }
    Close(m_hConnection);
    Close(m_hClient);
    return ok && !GivenUp();
}

// The size a fresh listing from the server reports for name.
bool CFtpSession::RemoteListedSize(const char* name, unsigned long long& size) {
    WIN32_FIND_DATAA entry;
    Doing("listing", name);
    attemptLog("ftp > LIST %s", name);
    if (!Keep(m_hFind, FtpFindFirstFileA(m_hConnection, name, &entry, INTERNET_FLAG_RELOAD, Context()))) {
        logged(false, "LIST", name);
        return false;
    }
    bool found = false;
    do {
        if (sameFileName(entry.cFileName, name)) {
            size = static_cast<unsigned long long>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
            found = true;
            break;
        }
    } while (!GivenUp() && InternetFindNextFileA(m_hFind, &entry));
    Close(m_hFind);
    return found && !GivenUp();
}

bool CFtpSession::RemoteSizeIs(const char* remoteName, unsigned long long localSize) {
    unsigned long long remote = 0;
    if (!RemoteListedSize(remoteName, remote)) {
        if (!GivenUp())
            attemptLog("ftp: listed %s: not on the handheld, %llu bytes here", remoteName, localSize);
        return false;
    }
    attemptLog("ftp: listed %s: %llu bytes on the handheld, %llu bytes here%s", remoteName, remote, localSize,
               remote == localSize ? "" : ": the sizes differ");
    return remote == localSize;
}

BOOL CFtpSession::FailAfterCleanup(RemoteCleanup cleanup) {
    // Best effort: a file that is not there is as good as deleted. Once given
    // up, the watcher deletes through a connection of its own.
    m_failedAt = m_doing;
    m_failedOn = m_doingOn;
    const char* const names[] = {packageName, imageName};
    for (int i = 0; i < 2; ++i) {
        if (GivenUp() || cleanup == deleteNothing || (i == 1 && cleanup != deletePackageAndImage))
            break;
        Doing("deleting", names[i]);
        attemptLog("ftp > DELE %s", names[i]);
        logged(FtpDeleteFileA(m_hConnection, names[i]) != FALSE, "DELE", names[i]);
    }
    return FALSE;
}

// Everything after the login, on the open connection.
BOOL CFtpSession::SendBothFiles() {
    Doing("changing the directory to", remoteDirectory);
    attemptLog("ftp > CWD %s", remoteDirectory);
    if (!logged(FtpSetCurrentDirectoryA(m_hConnection, remoteDirectory) != FALSE, "CWD", remoteDirectory) || GivenUp())
        return FALSE;
    Progress();

    const std::wstring packagePath = pathInFolder(m_programDir, packageName);
    const std::wstring imagePath = pathInFolder(m_programDir, imageName);

    // One reading of each file's size, all 64 bits: the progress total, the
    // bytes sent and the size the handheld must report all come from it.
    unsigned long long packageSize = 0;
    unsigned long long imageSize = 0;
    Doing("sizing the local files");
    if (!listedFileSize(packagePath, packageSize) || !listedFileSize(imagePath, imageSize)) {
        attemptLog("ftp: a local file is missing: %s", errorWithName(GetLastError()).c_str());
        return FailAfterCleanup(deletePackage);
    }
    if (packageSize > largestTransfer || imageSize > largestTransfer - packageSize) {
        attemptLog("ftp: the two files are too large together: %llu bytes", packageSize + imageSize);
        return FailAfterCleanup(deletePackage);
    }
    const long long total = static_cast<long long>(packageSize + imageSize);
    if (total == 0) {
        attemptLog("ftp: both local files are empty");
        return FailAfterCleanup(deletePackage);
    }

    m_cleanup = deletePackage;
    if (!UploadFile(m_hConnection, packagePath, packageName, m_progress, packageSize, total, 0, *this) ||
        !RemoteSizeIs(packageName, packageSize))
        return FailAfterCleanup(deletePackage);

    m_cleanup = deletePackageAndImage;
    if (!UploadFile(m_hConnection, imagePath, imageName, m_progress, imageSize, total,
                    static_cast<long long>(packageSize), *this) ||
        !RemoteSizeIs(imageName, imageSize))
        return FailAfterCleanup(deletePackageAndImage);

    return TRUE;
}

BOOL UploadFile(HINTERNET hConnect,
                const std::wstring& localPath,
                const std::string& remoteName,
                const ProgressTarget& progress,
                unsigned long long fileSize,
                long long nTotal,
                long long nOffset,
                CFtpSession& session) {
    const char* const on = remoteName == imageName ? imageName : remoteName == packageName ? packageName : "a file";
    session.Doing("opening the local file", on);
    HANDLE local = CreateFileW(localPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (local == INVALID_HANDLE_VALUE)
        attemptLog("ftp: the local %s cannot be opened: %s", on, errorWithName(GetLastError()).c_str());
    if (!session.KeepLocal(local))
        return FALSE;
    session.Doing("starting to send", on);
    attemptLog("ftp > STOR %s", remoteName.c_str());
    HINTERNET remote = FtpOpenFileA(hConnect, remoteName.c_str(), GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY,
                                    session.Context());
    logged(remote != nullptr, "STOR", remoteName.c_str());
    if (!session.Keep(session.m_hRemote, remote)) {
        session.CloseLocal();
        return FALSE;
    }
    session.Doing("sending", on);
    session.LimitSendQueue();

    // The file must still be as large as it was sized: what is sent and what
    // is compared afterwards is that size.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunkSize]);
    LARGE_INTEGER length;
    BOOL ok = buffer && GetFileSizeEx(session.m_hLocal, &length) &&
              static_cast<unsigned long long>(length.QuadPart) == fileSize;
    const long long size = static_cast<long long>(fileSize);
    long long sent = 0;
    while (ok && sent < size) {
        const long long rest = size - sent;
        const DWORD chunk = rest < chunkSize ? static_cast<DWORD>(rest) : chunkSize;

        DWORD got = 0;
        if (!ReadFile(session.m_hLocal, buffer.get(), chunk, &got, nullptr) || got != chunk || session.GivenUp()) {
            ok = FALSE;
            break;
        }
        sent += chunk;

        for (DWORD done = 0; ok && done < chunk; done += pieceSize) {
            const DWORD piece = chunk - done < pieceSize ? chunk - done : pieceSize;
            DWORD written = 0;
            ok = InternetWriteFile(session.m_hRemote, buffer.get() + done, piece, &written) && written == piece &&
                 !session.GivenUp();
            if (!ok && !session.GivenUp())
                attemptLog("ftp: sending %s failed after %lld of %lld bytes: %s", on, sent - chunk + done, size,
                           errorWithName(GetLastError()).c_str());
            if (ok)
                session.Progress();
        }
        if (!ok)
            break;

        if (progress.window)
            PostMessageA(progress.window, progress.message, progress.code, transferPercentage(sent, nOffset, nTotal));
    }

    // Closing the remote file is what completes it on the server.
    if (ok)
        session.Doing("completing", on);
    session.Close(session.m_hRemote);
    session.CloseLocal();
    if (ok && !session.GivenUp())
        attemptLog("ftp: sent %s: %lld bytes", on, size);
    return ok && !session.GivenUp();
}

BOOL transferUpdateFiles(const std::string& serverAddress,
                         const std::wstring& programDir,
                         const ProgressTarget& progress,
                         DWORD connectLimitMs,
                         DWORD stallLimitMs) {
    CFtpSession* transfer = new (std::nothrow)
        CFtpSession(serverAddress, programDir, progress, connectLimitMs, stallLimitMs);
    if (!transfer)
        return FALSE;
    BOOL ok = runWatched(transfer, stallLimitMs);
    const bool givenUp = transfer->GivenUp();
    const RemoteCleanup cleanup = givenUp ? transfer->m_cleanup : deleteNothing;
    const char* const doing = transfer->m_failedAt && !givenUp ? transfer->m_failedAt : transfer->m_doing;
    const char* const doingOn = transfer->m_failedAt && !givenUp ? transfer->m_failedOn : transfer->m_doingOn;
    transfer->Release();
    if (givenUp)
        attemptLog("ftp: given up: no progress from the handheld for %s (while %s%s%s)",
                   secondsText(stallLimitMs).c_str(), doing, doingOn ? " " : "", doingOn ? doingOn : "");
    if (cleanup != deleteNothing) {
        attemptLog("ftp: clean-up on a new connection");
        // The stalled connection is of no more use: what it sent goes through a fresh one.
        CFtpSession* sweep = new (std::nothrow)
            CFtpSession(serverAddress, programDir, noProgressTarget, connectLimitMs, stallLimitMs, cleanup);
        if (sweep) {
            runWatched(sweep, stallLimitMs);
            sweep->Release();
        }
    }
    if (ok)
        attemptLog("transfer: done");
    else
        attemptLog("transfer: failed at %s%s%s", doing, doingOn ? " " : "", doingOn ? doingOn : "");
    return ok;
}
