// One FTP session with the handheld over Winsock, every wait bounded: the
// control connection, and the active-mode data connection of one transfer at
// a time. Progress is what the handheld does (a byte it accepts or sends, an
// answer it gives); the session owns its sockets and is the only one to close
// them. Non-blocking sockets and select, as Windows Sockets 1.1 has them.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <deque>
#include <string>

#include "pc/link/FtpListing.h"
#include "pc/link/FtpReply.h"

struct FtpLimits {
    DWORD connectMs; // a connect
    DWORD stallMs;   // a login, any answer, an upload or listing that moves no byte
    DWORD listingMs; // one whole listing, however it moves
};

// Time left until a limit, counted from a start that progress moves on.
class CDeadline {
public:
    explicit CDeadline(DWORD limitMs);
    void Restart();
    DWORD Left() const;
    bool Passed() const { return Left() == 0; }
    DWORD LimitMs() const { return m_dwLimitMs; }

private:
    DWORD m_dwStart;
    DWORD m_dwLimitMs;
};

class CFtpConnection {
public:
    CFtpConnection(unsigned long serverAddress, unsigned short port, const FtpLimits& limits);
    // Whatever is still open is reset, so nothing of this session reaches the
    // handheld afterwards.
    ~CFtpConnection();
    // Its sockets are its own: never two owners.
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // Connect, greeting, USER and PASS.
    bool LogIn(const std::string& user, const std::string& password);
    // A command and its final answer's code; 0 when none came.
    int Command(const std::string& line);
    // The session can no longer be trusted to answer: closed, silent, or out
    // of step. Nothing more is sent on it.
    bool Broken() const;

    // An upload: TYPE I, PORT, STOR name, up to the data connection.
    bool StartStore(const std::string& name);
    // Sends all of data while the handheld accepts it.
    bool SendData(const char* data, size_t size);
    // The data connection's orderly end and the server's final answer.
    bool FinishStore();
    // An upload cut short: the data connection is reset, so that the server
    // cannot take it for complete, and its answer is awaited.
    void AbortStore();

    // TYPE A, PORT, LIST, the listing into scan and the final answer.
    bool List(CListingScan& scan);

    // QUIT, its answer, and the connection's orderly end.
    void Quit();

private:
    enum Wait { waitRead = 1, waitWrite = 2 };

    bool Connect();
    bool Send(const std::string& line);
    // Reads what the control connection holds; false once it has closed.
    bool ReadControl();
    // The next answer within deadline; 0 when none (the session then broken).
    int Answer(CDeadline& deadline, const std::string& doing);
    // Waits for the control connection, a listener or the data connection.
    // False when select itself failed (the session then abandoned).
    bool WaitFor(SOCKET other, int otherWait, DWORD ms, bool& controlReady, bool& otherReady);
    bool OpenDataPort();
    bool StartTransfer(const std::string& typeCommand, const std::string& command);
    bool AcceptData(const std::string& command);
    void GiveUp(const CDeadline& deadline, const std::string& doing);
    void Fail(const char* what, int error);
    void CloseData();
    void Abandon();

    unsigned long m_serverAddress; // network order
    unsigned short m_port;
    FtpLimits m_limits;
    SOCKET m_control;
    SOCKET m_listener;
    SOCKET m_data;
    CFtpLineBuffer m_lines;
    CFtpReply m_reply;
    std::deque<int> m_answers; // codes of whole answers not yet taken
    int m_nTransferAnswer;     // an upload's answer that came before its end
    int m_nLoggedLines;        // of the answer being read
    std::string m_sending;     // the name being uploaded
    bool m_bControlClosed;
};

// "ftp > LINE", with a password shown as stars.
std::string loggedCommand(const std::string& line);
