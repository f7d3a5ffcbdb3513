#include "FtpTransfer.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "DeviceLink.h"
#include "TransferProgress.h"
#include "UpdateEvent.h"

namespace {

const INTERNET_PORT ftpPort = 4242;
const char* const ftpUser = "root";
const char* const ftpPassword = ""; // the handheld's FTP server takes root without one
const char* const remoteDirectory = "/home/root/Documents";
const char* const packageName = "qpe-appROM_1.5.0-1_arm.ipk";
const char* const imageName = "ospack.vrom";
const DWORD chunkSize = 0x80000;

// Which remote files a failure leaves to delete.
enum RemoteCleanup { deletePackage, deletePackageAndImage };

// The program file's name without its extension.
std::string agentName() {
    char path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, n <= MAX_PATH ? n : 0);
    std::string::size_type slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The size the directory entry reports, low 32 bits; false when there is none.
bool localListedSize(const std::string& path, int& size) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(path.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    size = static_cast<int>(entry.nFileSizeLow);
    return true;
}

bool sameFileName(const char* listed, const char* name) {
    // Some servers echo the path they were asked about.
    const char* slash = strrchr(listed, '/');
    return lstrcmpA(slash ? slash + 1 : listed, name) == 0;
}

// The size a fresh listing from the server reports for name.
bool remoteListedSize(HINTERNET connection, const char* name, int& size) {
    WIN32_FIND_DATAA entry;
    HINTERNET find = FtpFindFirstFileA(connection, name, &entry, INTERNET_FLAG_RELOAD, 0);
    if (!find)
        return false;
    bool found = false;
    do {
        if (sameFileName(entry.cFileName, name)) {
            size = static_cast<int>(entry.nFileSizeLow);
            found = true;
            break;
        }
    } while (InternetFindNextFileA(find, &entry));
    InternetCloseHandle(find);
    return found;
}

bool sizesAgree(HINTERNET connection, const std::string& localPath, const char* remoteName) {
    int local = 0;
    int remote = 0;
    return localListedSize(localPath, local) && remoteListedSize(connection, remoteName, remote) &&
           local == remote;
}

BOOL failAfterCleanup(HINTERNET connection, RemoteCleanup cleanup) {
    // Best effort: a file that is not there is as good as deleted.
    FtpDeleteFileA(connection, packageName);
    if (cleanup == deletePackageAndImage)
        FtpDeleteFileA(connection, imageName);
    return FALSE;
}

// Everything after the login, on the open connection.
BOOL sendBothFiles(HINTERNET connection, const std::string& programDir, HWND hProgressWnd) {
    if (!FtpSetCurrentDirectoryA(connection, remoteDirectory))
        return FALSE;

    const std::string packagePath = programDir + "\\" + packageName;
    const std::string imagePath = programDir + "\\" + imageName;

    int packageSize = 0;
    int imageSize = 0;
    if (!localListedSize(packagePath, packageSize) || !localListedSize(imagePath, imageSize))
        return failAfterCleanup(connection, deletePackage);
    const long long total = static_cast<long long>(packageSize) + imageSize;
    if (total <= 0 || total > INT_MAX)
        return failAfterCleanup(connection, deletePackage);

    if (!UploadFile(connection, packagePath, packageName, hProgressWnd, static_cast<int>(total), 0) ||
        !sizesAgree(connection, packagePath, packageName))
        return failAfterCleanup(connection, deletePackage);

    if (!UploadFile(connection, imagePath, imageName, hProgressWnd, static_cast<int>(total), packageSize) ||
        !sizesAgree(connection, imagePath, imageName))
        return failAfterCleanup(connection, deletePackageAndImage);

    return TRUE;
}

} // namespace

BOOL UploadFile(HINTERNET hConnect, const std::string& localPath, const std::string& remoteName,
                HWND hProgressWnd, int nTotal, int nOffset) {
    HANDLE local = CreateFileA(localPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (local == INVALID_HANDLE_VALUE)
        return FALSE;

    HINTERNET remote = FtpOpenFileA(hConnect, remoteName.c_str(), GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0);
    if (!remote) {
        CloseHandle(local);
        return FALSE;
    }

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunkSize]);
    LARGE_INTEGER length;
    if (!buffer || !GetFileSizeEx(local, &length)) {
        InternetCloseHandle(remote);
        CloseHandle(local);
        return FALSE;
    }

    BOOL ok = TRUE;
    long long sent = 0;
    while (sent < length.QuadPart) {
        const long long rest = length.QuadPart - sent;
        const DWORD chunk = rest < chunkSize ? static_cast<DWORD>(rest) : chunkSize;

        DWORD got = 0;
        if (!ReadFile(local, buffer.get(), chunk, &got, nullptr) || got != chunk) {
            ok = FALSE;
            break;
        }
        sent += chunk;

        DWORD written = 0;
        if (!InternetWriteFile(remote, buffer.get(), chunk, &written) || written != chunk) {
            ok = FALSE;
            break;
        }

        if (hProgressWnd)
            PostMessageA(hProgressWnd, WM_UPDATE_EVENT, UEV_PROGRESS,
                         transferPercentage(sent, nOffset, nTotal));
    }

    // Closing the remote file is what completes it on the server.
    InternetCloseHandle(remote);
    CloseHandle(local);
    return ok;
}

BOOL transferUpdateFiles(const std::string& serverAddress, const std::string& programDir, HWND hProgressWnd) {
    HINTERNET client = InternetOpenA(agentName().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!client)
        return FALSE;

    // No INTERNET_FLAG_PASSIVE: the handheld's server is used in active mode.
    HINTERNET connection = InternetConnectA(client, serverAddress.c_str(), ftpPort, ftpUser, ftpPassword,
                                            INTERNET_SERVICE_FTP, 0, 0);
    if (!connection) {
        InternetCloseHandle(client);
        return FALSE;
    }

    BOOL ok = sendBothFiles(connection, programDir, hProgressWnd);
    InternetCloseHandle(connection);
    InternetCloseHandle(client);
    return ok;
}

BOOL CDeviceLink::TransferFiles(HWND hProgressWnd) {
    return transferUpdateFiles(AddressText(), m_path.GetProgramDir(), hProgressWnd);
}
