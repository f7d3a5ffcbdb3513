// Upload of the updater package and the update image to the handheld's FTP
// server, with size checks and clean-up of what was sent when anything fails
// or stalls.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <winsock.h>

#include <string>

#include "ProgressTarget.h"
#include "WatchedJob.h"

// The FTP session's limits: a connect, and a transfer in which nothing moves
// (no reply, no byte of a listing, no piece of a file accepted, no data
// connection) for a minute fails; so does a login that takes a minute.
const DWORD ftpConnectLimitMs = 10000;
const DWORD ftpStallLimitMs = 60000;

// Which remote files a failure leaves to delete.
enum RemoteCleanup { deleteNothing, deletePackage, deletePackageAndImage };

// One transfer on its own thread: its FTP handles, closed exactly once, by the
// transfer or, when it stalls, by its watcher.
class CFtpSession : public CWatchedJob {
public:
    // deleteOnly other than deleteNothing: the session only logs in and deletes
    // those remote files, the clean-up after a stalled transfer.
    CFtpSession(const std::string& serverAddress,
                const std::wstring& programDir,
                const ProgressTarget& progress,
                DWORD connectLimitMs,
                DWORD stallLimitMs,
                RemoteCleanup deleteOnly = deleteNothing);
    ~CFtpSession() override;

    BOOL Run() override;
    void Interrupt() override;

    // Stores a handle just opened in its slot; false (the handle closed) when
    // it failed or the watcher has given up.
    bool Keep(HINTERNET& slot, HINTERNET handle);
    void Close(HINTERNET& slot);
    // The same for the local file being sent, which a transfer given up on
    // must not keep locked against the next attempt.
    bool KeepLocal(HANDLE file);
    void CloseLocal();
    // The session's context for the client's status reports.
    DWORD_PTR Context();
    // Keeps the upload's data connection from queueing more than a few pieces.
    void LimitSendQueue();

    HINTERNET m_hClient;
    HINTERNET m_hConnection;
    HINTERNET m_hRemote;
    HINTERNET m_hFind;
    HANDLE m_hLocal; // null when none, as the others
    // What a stall at this point leaves to delete.
    volatile RemoteCleanup m_cleanup;
    // The step under way, for the attempt log: what (static text) and on
    // which file (static text, or null).
    const char* volatile m_doing;
    const char* volatile m_doingOn;
    // The step that failed, before any clean-up.
    const char* m_failedAt;
    const char* m_failedOn;
    void Doing(const char* what, const char* on = nullptr);

private:
    bool KeepIn(void*& slot, void* handle, BOOL(WINAPI* close)(void*));
    void CloseIn(void*& slot, BOOL(WINAPI* close)(void*));
    bool OpenSession();
    BOOL SendBothFiles();
    BOOL FailAfterCleanup(RemoteCleanup cleanup);
    bool RemoteListedSize(const char* name, unsigned long long& size);
    bool RemoteSizeIs(const char* remoteName, unsigned long long localSize);

    std::string m_serverAddress;
    std::wstring m_programDir;
    ProgressTarget m_progress;
    DWORD m_dwConnectLimitMs;
    DWORD m_dwStallLimitMs;
    RemoteCleanup m_deleteOnly;
    unsigned long m_peerAddress; // the server's, as its sockets hold it
    CRITICAL_SECTION m_lock;
};

// Writes the local file, fileSize bytes as it was sized before the transfer,
// to remoteName in the connection's current remote directory, 512 KiB at a
// time, posting the percentage to progress (when it names a window) after
// each chunk. TRUE when the file still had that size and all of it was
// written. Both files are kept in the session, and each piece of a chunk that
// the data connection accepts counts as its progress.
BOOL UploadFile(HINTERNET hConnect,
                const std::wstring& localPath,
                const std::string& remoteName,
                const ProgressTarget& progress,
                unsigned long long fileSize,
                long long nTotal,
                long long nOffset,
                CFtpSession& session);

// The whole transfer from the files in programDir to the FTP server at
// serverAddress (dotted text); CDeviceLink::TransferFiles() runs it with the
// device address, the program directory and the link's limits. A transfer
// that goes stallLimitMs without progress fails, after deleting what it sent
// through a connection of its own.
BOOL transferUpdateFiles(const std::string& serverAddress,
                         const std::wstring& programDir,
                         const ProgressTarget& progress,
                         DWORD connectLimitMs = ftpConnectLimitMs,
                         DWORD stallLimitMs = ftpStallLimitMs);
