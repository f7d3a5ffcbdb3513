#include "pc/link/FtpTransfer.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pc/link/AttemptLog.h"
#include "pc/link/LocalFile.h"
#include "pc/link/LocalFileSize.h"
#include "pc/link/TransferProgress.h"

namespace {

const char* const ftpUser = "root";
const char* const ftpPassword = ""; // the handheld's FTP server takes root without one
const char* const remoteDirectory = facts::remoteFolder;
const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;
const std::size_t chunkSize = facts::ftpUploadChunkBytes;
// Both files together: more is refused before anything is sent.
const unsigned long long largestTransfer = facts::ftpLargestTransferBytes;

// Which remote files a failure leaves to delete.
enum RemoteCleanup { deleteNothing, deletePackage, deletePackageAndImage };

// What this attempt sent of one remote file, for the log of a clean-up.
struct SentFile {
    const char* name;
    unsigned long long sent; // bytes the data connection took
    unsigned long long size;
    bool started; // an upload of it began in this attempt
};

// "300000 of 300000 bytes of it sent", "nothing of it sent by this attempt"
std::string howMuchSent(const SentFile& file) {
    if (!file.started)
        return "nothing of it sent by this attempt";
    return std::to_string(file.sent) + " of " + std::to_string(file.size) + " bytes of it sent";
}

// The files a clean-up deletes, in order, and the reply to each deletion
// (0: none came; -1: never sent).
struct Deletions {
    std::vector<SentFile> files;
    std::vector<int> replies;
};

Deletions deletionsFor(RemoteCleanup cleanup, const SentFile& package, const SentFile& image) {
    Deletions d;
    if (cleanup != deleteNothing)
        d.files.push_back(package);
    if (cleanup == deletePackageAndImage)
        d.files.push_back(image);
    d.replies.assign(d.files.size(), -1);
    return d;
}

bool deleteOn(CFtpConnection& ftp, Deletions& d) {
    for (size_t i = 0; i < d.files.size(); ++i)
        if (!ftpCompleted(d.replies[i]) && !ftp.Broken())
            d.replies[i] = ftp.Command(std::string("DELE ") + d.files[i].name);
    return !ftp.Broken();
}

// What a clean-up may have left: a file whose deletion was refused, or not
// sent or not answered because the handheld could no longer be reached.
void logWhatMayRemain(const Deletions& d) {
    for (size_t i = 0; i < d.files.size(); ++i) {
        const int reply = d.replies[i];
        if (ftpCompleted(reply))
            continue;
        std::string why = reply > 0    ? "its deletion was refused (" + std::to_string(reply) + ")"
                          : reply == 0 ? "its deletion got no reply"
                                       : "its deletion could not be sent: the handheld could not be reached";
        attemptLog("transfer: %s may remain on the handheld: %s; %s", d.files[i].name, why.c_str(),
                   howMuchSent(d.files[i]).c_str());
    }
}

void cleanUp(CFtpConnection& ftp, Deletions& d, unsigned long address, const FtpLimits& limits) {
    if (d.files.empty())
        return;
    // The replies are not judged: a file that is not there is as good as
    // deleted. What could not be deleted is logged.
    if (ftp.Broken() || !deleteOn(ftp, d)) {
        // Nothing more goes through the failed session, which is reset before
        // the handheld, which may take one session per client, sees the next.
        ftp.Quit();
        attemptLog("ftp: clean-up on a new connection");
        CFtpConnection sweep(address, facts::ftpPort, limits);
        if (sweep.LogIn(ftpUser, ftpPassword) && ftpCompleted(sweep.Command(std::string("CWD ") + remoteDirectory)))
            deleteOn(sweep, d);
        sweep.Quit();
    }
    logWhatMayRemain(d);
}

// The size the handheld lists for name: a listing of the name itself, one
// line however full Documents is; of the whole folder where the server's
// reply to that holds no entry of it.
bool remoteSizeIs(CFtpConnection& ftp, const char* name, const LocalPath& localPath) {
    CListingScan named(name, remoteDirectory);
    const bool listed = ftp.List(named, name);
    if (ftp.Broken())
        return false;
    CListingScan folder(name, remoteDirectory);
    const CListingScan* scan = &named;
    if (!listed || named.Entries() == 0) {
        attemptLog("ftp: the listing of %s holds no entry of it: listing Documents", name);
        if (!ftp.List(folder, ""))
            return false;
        scan = &folder;
    }
    unsigned long long localSize = 0;
    const bool local = listedFileSize(localPath, localSize);
    if (scan->Entries() == 0)
        attemptLog("ftp: listed %s: not in Documents", name);
    else if (scan->Entries() > 1)
        attemptLog("ftp: listed %s: %d entries of that name in Documents, so which is the one sent cannot be told",
                   name, scan->Entries());
    else if (!scan->Found())
        attemptLog("ftp: listed %s: in Documents, but not as a plain file", name);
    else
        attemptLog("ftp: listed %s: %llu bytes on the handheld, %llu bytes here", name, scan->Size(), localSize);
    return local && scan->Found() && scan->Size() == localSize;
}

// One file to the handheld: the local file, fileSize bytes as it was sized
// before the transfer, to remoteName in the current remote directory, a
// chunk at a time with the percentage reported after each. True when the
// file still had that size, all of it was accepted and the server reported
// the file complete.
bool uploadFile(CFtpConnection& connection,
                const LocalPath& localPath,
                const std::string& remoteName,
                const ProgressTarget& progress,
                unsigned long long fileSize,
                long long total,
                long long offset) {
    CLocalFile local;
    int error = 0;
    // Nobody else writes it meanwhile; on Windows nobody else opens it.
    if (!local.Open(localPath, false, &error)) {
        attemptLog("transfer: opening %s here failed: %s", remoteName.c_str(), systemErrorText(error).c_str());
        return false;
    }
    if (!connection.StartStore(remoteName, fileSize))
        return false;

    // The file must still be as large as it was sized: what is sent and what
    // the progress counts is that size.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunkSize]);
    unsigned long long sizeNow = 0;
    bool ok = buffer && local.Size(&sizeNow) && sizeNow == fileSize;
    const long long size = static_cast<long long>(fileSize);
    long long sent = 0;
    while (ok && sent < size) {
        const long long rest = size - sent;
        const std::size_t chunk = rest < static_cast<long long>(chunkSize) ? static_cast<std::size_t>(rest) : chunkSize;
        std::size_t got = 0;
        ok = local.Read(buffer.get(), chunk, &got) && got == chunk && connection.SendData(buffer.get(), chunk);
        if (!ok)
            break;
        sent += static_cast<long long>(chunk);
        if (progress.report)
            progress.report(transferPercentage(sent, offset, total), progress.context);
    }
    if (!ok) {
        connection.AbortStore();
        return false;
    }
    // The server's reply after the data's end is what completes the file.
    return connection.FinishStore();
}

unsigned long networkOrderAddress(const DeviceAddress& address) {
    unsigned char bytes[4];
    deviceAddressBytes(address.n1, address.n2, address.n3, address.n4, bytes);
    std::uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, bytes, 4);
    return networkOrder;
}

class CTransfer {
public:
    CTransfer(const DeviceAddress& address,
              const LocalPath& packagePath,
              const LocalPath& imagePath,
              const ProgressTarget& progress,
              const FtpLimits& limits)
        : m_address(networkOrderAddress(address)), m_packagePath(packagePath), m_imagePath(imagePath),
          m_progress(progress), m_limits(limits),
          m_ftp(m_address, facts::ftpPort, limits), m_package{packageName, 0, 0, false}, m_image{imageName, 0, 0,
                                                                                                 false} {}

    bool Run() {
        if (!m_ftp.LogIn(ftpUser, ftpPassword))
            return FailedAt("the login", deleteNothing);
        if (!ftpCompleted(m_ftp.Command(std::string("CWD ") + remoteDirectory)))
            return FailedAt("the directory change", deleteNothing);

        // One reading of each file's size, all 64 bits: the progress total and
        // the bytes sent come from it.
        unsigned long long packageSize = 0;
        unsigned long long imageSize = 0;
        if (!listedFileSize(m_packagePath, packageSize) || !listedFileSize(m_imagePath, imageSize) ||
            packageSize > largestTransfer || imageSize > largestTransfer - packageSize || packageSize + imageSize == 0)
            return FailedAt("the local files", deletePackage);
        const long long total = static_cast<long long>(packageSize + imageSize);
        m_package.size = packageSize;
        m_image.size = imageSize;

        m_package.started = true;
        const bool packageSent = uploadFile(m_ftp, m_packagePath, packageName, m_progress, packageSize, total, 0);
        m_package.sent = m_ftp.StoredBytes(packageName);
        if (!packageSent)
            return FailedAt("the package upload", deletePackage);
        if (!remoteSizeIs(m_ftp, packageName, m_packagePath))
            return FailedAt("the package check", deletePackage);
        m_image.started = true;
        const bool imageSent = uploadFile(m_ftp, m_imagePath, imageName, m_progress, imageSize, total,
                                          static_cast<long long>(packageSize));
        m_image.sent = m_ftp.StoredBytes(imageName);
        if (!imageSent)
            return FailedAt("the image upload", deletePackageAndImage);
        if (!remoteSizeIs(m_ftp, imageName, m_imagePath))
            return FailedAt("the image check", deletePackageAndImage);

        m_ftp.Quit();
        attemptLog("transfer: done");
        return true;
    }

private:
    bool FailedAt(const char* step, RemoteCleanup cleanup) {
        Deletions deletions = deletionsFor(cleanup, m_package, m_image);
        cleanUp(m_ftp, deletions, m_address, m_limits);
        m_ftp.Quit();
        attemptLog("transfer: failed at %s", step);
        return false;
    }

    unsigned long m_address;
    LocalPath m_packagePath;
    LocalPath m_imagePath;
    ProgressTarget m_progress;
    FtpLimits m_limits;
    CFtpConnection m_ftp;
    SentFile m_package;
    SentFile m_image;
};

} // namespace

bool transferUpdateFiles(const DeviceAddress& address,
                         const LocalPath& packagePath,
                         const LocalPath& imagePath,
                         const ProgressTarget& progress,
                         const FtpLimits& limits) {
    CTransfer transfer(address, packagePath, imagePath, progress, limits);
    return transfer.Run();
}
