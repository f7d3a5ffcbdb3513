#include "FtpTransfer.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "LocalFileSize.h"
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

// The size the directory entry reports, low 32 bits; false when there is none.
bool localListedSize(const std::string& path, int& size) {
    unsigned long long listed = 0;
    if (!listedFileSize(path, listed))
        return false;
    size = static_cast<int>(static_cast<DWORD>(listed));
    return true;
}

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

} // namespace

CFtpSession::CFtpSession(const std::string& serverAddress,
                         const std::string& programDir,
                         const ProgressTarget& progress,
                         DWORD connectLimitMs,
                         DWORD stallLimitMs,
                         RemoteCleanup deleteOnly)
    : m_hClient(nullptr), m_hConnection(nullptr), m_hRemote(nullptr), m_hFind(nullptr), m_hLocal(nullptr),
      m_cleanup(deleteNothing), m_serverAddress(serverAddress), m_programDir(programDir), m_progress(progress),
      m_dwConnectLimitMs(connectLimitMs), m_dwStallLimitMs(stallLimitMs), m_deleteOnly(deleteOnly) {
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
    // Innermost first, as the transfer itself closes them.
    Close(m_hFind);
    Close(m_hRemote);
    CloseLocal();
    Close(m_hConnection);
    Close(m_hClient);
}

bool CFtpSession::OpenSession() {
    if (!Keep(m_hClient, InternetOpenA(programFileTitle().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)))
        return false;
    setClientLimits(m_hClient, m_dwConnectLimitMs, m_dwStallLimitMs);
    // No INTERNET_FLAG_PASSIVE: the handheld's server is used in active mode.
    return Keep(m_hConnection, InternetConnectA(m_hClient, m_serverAddress.c_str(), ftpPort, ftpUser, ftpPassword,
                                                INTERNET_SERVICE_FTP, 0, 0));
}

BOOL CFtpSession::Run() {
    BOOL ok = FALSE;
    if (OpenSession()) {
        if (m_deleteOnly != deleteNothing) {
            ok = FtpSetCurrentDirectoryA(m_hConnection, remoteDirectory);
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
bool CFtpSession::RemoteListedSize(const char* name, int& size) {
    WIN32_FIND_DATAA entry;
    if (!Keep(m_hFind, FtpFindFirstFileA(m_hConnection, name, &entry, INTERNET_FLAG_RELOAD, 0)))
        return false;
    bool found = false;
    do {
        if (sameFileName(entry.cFileName, name)) {
            size = static_cast<int>(entry.nFileSizeLow);
            found = true;
            break;
        }
    } while (!GivenUp() && InternetFindNextFileA(m_hFind, &entry));
    Close(m_hFind);
    return found && !GivenUp();
}

bool CFtpSession::SizesAgree(const std::string& localPath, const char* remoteName) {
    int local = 0;
    int remote = 0;
    return localListedSize(localPath, local) && RemoteListedSize(remoteName, remote) && local == remote;
}

BOOL CFtpSession::FailAfterCleanup(RemoteCleanup cleanup) {
    // Best effort: a file that is not there is as good as deleted. Once given
    // up, the watcher deletes through a connection of its own.
    if (!GivenUp() && cleanup != deleteNothing)
        FtpDeleteFileA(m_hConnection, packageName);
    if (!GivenUp() && cleanup == deletePackageAndImage)
        FtpDeleteFileA(m_hConnection, imageName);
    return FALSE;
}

// Everything after the login, on the open connection.
BOOL CFtpSession::SendBothFiles() {
    if (!FtpSetCurrentDirectoryA(m_hConnection, remoteDirectory) || GivenUp())
        return FALSE;
    Progress();

    const std::string packagePath = m_programDir + "\\" + packageName;
    const std::string imagePath = m_programDir + "\\" + imageName;

    int packageSize = 0;
    int imageSize = 0;
    if (!localListedSize(packagePath, packageSize) || !localListedSize(imagePath, imageSize))
        return FailAfterCleanup(deletePackage);
    const long long total = static_cast<long long>(packageSize) + imageSize;
    if (total <= 0 || total > INT_MAX)
        return FailAfterCleanup(deletePackage);

    m_cleanup = deletePackage;
    if (!UploadFile(m_hConnection, packagePath, packageName, m_progress, static_cast<int>(total), 0, *this) ||
        !SizesAgree(packagePath, packageName))
        return FailAfterCleanup(deletePackage);

    m_cleanup = deletePackageAndImage;
    if (!UploadFile(m_hConnection, imagePath, imageName, m_progress, static_cast<int>(total), packageSize, *this) ||
        !SizesAgree(imagePath, imageName))
        return FailAfterCleanup(deletePackageAndImage);

    return TRUE;
}

BOOL UploadFile(HINTERNET hConnect,
                const std::string& localPath,
                const std::string& remoteName,
                const ProgressTarget& progress,
                int nTotal,
                int nOffset,
                CFtpSession& session) {
    if (!session.KeepLocal(
            CreateFileA(localPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)))
        return FALSE;
    if (!session.Keep(session.m_hRemote,
                      FtpOpenFileA(hConnect, remoteName.c_str(), GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0))) {
        session.CloseLocal();
        return FALSE;
    }

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunkSize]);
    LARGE_INTEGER length;
    BOOL ok = buffer && GetFileSizeEx(session.m_hLocal, &length);
    long long sent = 0;
    while (ok && sent < length.QuadPart) {
        const long long rest = length.QuadPart - sent;
        const DWORD chunk = rest < chunkSize ? static_cast<DWORD>(rest) : chunkSize;

        DWORD got = 0;
        if (!ReadFile(session.m_hLocal, buffer.get(), chunk, &got, nullptr) || got != chunk || session.GivenUp()) {
            ok = FALSE;
            break;
        }
        sent += chunk;

        DWORD written = 0;
        if (!InternetWriteFile(session.m_hRemote, buffer.get(), chunk, &written) || written != chunk ||
            session.GivenUp()) {
            ok = FALSE;
            break;
        }
        session.Progress();

        if (progress.window)
            PostMessageA(progress.window, progress.message, progress.code, transferPercentage(sent, nOffset, nTotal));
    }

    // Closing the remote file is what completes it on the server.
    session.Close(session.m_hRemote);
    session.CloseLocal();
    return ok && !session.GivenUp();
}

BOOL transferUpdateFiles(const std::string& serverAddress,
                         const std::string& programDir,
                         const ProgressTarget& progress,
                         DWORD connectLimitMs,
                         DWORD stallLimitMs) {
    CFtpSession* transfer = new (std::nothrow)
        CFtpSession(serverAddress, programDir, progress, connectLimitMs, stallLimitMs);
    if (!transfer)
        return FALSE;
    BOOL ok = runWatched(transfer, stallLimitMs);
    const RemoteCleanup cleanup = transfer->GivenUp() ? transfer->m_cleanup : deleteNothing;
    transfer->Release();
    if (cleanup != deleteNothing) {
        // The stalled connection is of no more use: what it sent goes through a fresh one.
        CFtpSession* sweep = new (std::nothrow)
            CFtpSession(serverAddress, programDir, noProgressTarget, connectLimitMs, stallLimitMs, cleanup);
        if (sweep) {
            runWatched(sweep, stallLimitMs);
            sweep->Release();
        }
    }
    return ok;
}
