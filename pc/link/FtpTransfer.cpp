#include "pc/link/FtpTransfer.h"

#include <memory>
#include <new>

#include "pc/link/AppPath.h"
#include "pc/link/AttemptLog.h"
#include "pc/link/LocalFileSize.h"
#include "pc/link/TransferProgress.h"

namespace {

const char* const ftpUser = "root";
const char* const ftpPassword = ""; // the handheld's FTP server takes root without one
const char* const remoteDirectory = facts::remoteFolder;
const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;
const DWORD chunkSize = 0x80000;
// Both files together: what 32-bit signed sizes hold, as the handheld's side
// counts them. More is refused before anything is sent.
const unsigned long long largestTransfer = 0x7FFFFFFF;

// Which remote files a failure leaves to delete.
enum RemoteCleanup { deleteNothing, deletePackage, deletePackageAndImage };

class CLocalFile {
public:
    explicit CLocalFile(const std::wstring& path)
        : m_hFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~CLocalFile() {
        if (m_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFile);
    }
    HANDLE Handle() const { return m_hFile; }

private:
    HANDLE m_hFile;
};

bool deleteOn(CFtpConnection& ftp, RemoteCleanup cleanup) {
    // The answers are not examined: a file that is not there is as good as deleted.
    ftp.Command(std::string("DELE ") + packageName);
    if (cleanup == deletePackageAndImage)
        ftp.Command(std::string("DELE ") + imageName);
    return !ftp.Broken();
}

void cleanUp(CFtpConnection& ftp, RemoteCleanup cleanup, unsigned long address, const FtpLimits& limits) {
    if (cleanup == deleteNothing || (!ftp.Broken() && deleteOn(ftp, cleanup)))
        return;
    // Nothing more goes through the failed session, which is reset before
    // the handheld, which may take one session per client, sees the next.
    ftp.Quit();
    attemptLog("ftp: clean-up on a new connection");
    CFtpConnection sweep(address, facts::ftpPort, limits);
    if (sweep.LogIn(ftpUser, ftpPassword) && ftpCompleted(sweep.Command(std::string("CWD ") + remoteDirectory)))
        deleteOn(sweep, cleanup);
    sweep.Quit();
}

bool remoteSizeIs(CFtpConnection& ftp, const char* name, const std::wstring& localPath) {
    CListingScan scan(name, remoteDirectory);
    if (!ftp.List(scan))
        return false;
    unsigned long long localSize = 0;
    const bool local = listedFileSize(localPath, localSize);
    if (!scan.Found())
        attemptLog("ftp: listed %s: not in Documents", name);
    else
        attemptLog("ftp: listed %s: %llu bytes on the handheld, %llu bytes here", name, scan.Size(), localSize);
    return local && scan.Found() && scan.Size() == localSize;
}

class CTransfer {
public:
    CTransfer(const std::string& serverAddress,
              const std::wstring& programDir,
              const ProgressTarget& progress,
              const FtpLimits& limits)
        : m_address(inet_addr(serverAddress.c_str())), m_programDir(programDir), m_progress(progress), m_limits(limits),
          m_ftp(m_address, facts::ftpPort, limits) {}

    BOOL Run() {
        if (!m_ftp.LogIn(ftpUser, ftpPassword))
            return FailedAt("the login", deleteNothing);
        if (!ftpCompleted(m_ftp.Command(std::string("CWD ") + remoteDirectory)))
            return FailedAt("the directory change", deleteNothing);

        const std::wstring packagePath = pathInFolder(m_programDir, packageName);
        const std::wstring imagePath = pathInFolder(m_programDir, imageName);

        // One reading of each file's size, all 64 bits: the progress total and
        // the bytes sent come from it.
        unsigned long long packageSize = 0;
        unsigned long long imageSize = 0;
        if (!listedFileSize(packagePath, packageSize) || !listedFileSize(imagePath, imageSize) ||
            packageSize > largestTransfer || imageSize > largestTransfer - packageSize || packageSize + imageSize == 0)
            return FailedAt("the local files", deletePackage);
        const long long total = static_cast<long long>(packageSize + imageSize);

        if (!UploadFile(m_ftp, packagePath, packageName, m_progress, packageSize, total, 0))
            return FailedAt("the package upload", deletePackage);
        if (!remoteSizeIs(m_ftp, packageName, packagePath))
            return FailedAt("the package check", deletePackage);
        if (!UploadFile(m_ftp, imagePath, imageName, m_progress, imageSize, total, static_cast<long long>(packageSize)))
            return FailedAt("the image upload", deletePackageAndImage);
        if (!remoteSizeIs(m_ftp, imageName, imagePath))
            return FailedAt("the image check", deletePackageAndImage);

        m_ftp.Quit();
        attemptLog("transfer: done");
        return TRUE;
    }

private:
    BOOL FailedAt(const char* step, RemoteCleanup cleanup) {
        cleanUp(m_ftp, cleanup, m_address, m_limits);
        m_ftp.Quit();
        attemptLog("transfer: failed at %s", step);
        return FALSE;
    }

    unsigned long m_address;
    std::wstring m_programDir;
    ProgressTarget m_progress;
    FtpLimits m_limits;
    CFtpConnection m_ftp;
};

} // namespace

BOOL UploadFile(CFtpConnection& connection,
                const std::wstring& localPath,
                const std::string& remoteName,
                const ProgressTarget& progress,
                unsigned long long fileSize,
                long long nTotal,
                long long nOffset) {
    CLocalFile local(localPath);
    if (local.Handle() == INVALID_HANDLE_VALUE) {
        attemptLog("transfer: opening %s here failed: %s", remoteName.c_str(), errorWithName(GetLastError()).c_str());
        return FALSE;
    }
    if (!connection.StartStore(remoteName))
        return FALSE;

    // The file must still be as large as it was sized: what is sent and what
    // the progress counts is that size.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunkSize]);
    LARGE_INTEGER length;
    bool ok = buffer && GetFileSizeEx(local.Handle(), &length) &&
              static_cast<unsigned long long>(length.QuadPart) == fileSize;
    const long long size = static_cast<long long>(fileSize);
    long long sent = 0;
    while (ok && sent < size) {
        const long long rest = size - sent;
        const DWORD chunk = rest < chunkSize ? static_cast<DWORD>(rest) : chunkSize;
        DWORD got = 0;
        ok = ReadFile(local.Handle(), buffer.get(), chunk, &got, nullptr) && got == chunk &&
             connection.SendData(buffer.get(), chunk);
        if (!ok)
            break;
        sent += chunk;
        if (progress.window)
            PostMessageA(progress.window, progress.message, progress.code, transferPercentage(sent, nOffset, nTotal));
    }
    if (!ok) {
        connection.AbortStore();
        return FALSE;
    }
    // The server's answer after the data's end is what completes the file.
    return connection.FinishStore();
}

BOOL transferUpdateFiles(const std::string& serverAddress,
                         const std::wstring& programDir,
                         const ProgressTarget& progress,
                         const FtpLimits& limits) {
    CTransfer transfer(serverAddress, programDir, progress, limits);
    return transfer.Run();
}
