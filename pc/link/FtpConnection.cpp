#include "pc/link/FtpConnection.h"

#include <cstdio>
#include <cstring>

#include "pc/link/AttemptLog.h"
#include "pc/link/FtpDataPort.h"
#include "pc/link/LinkLogText.h"

namespace {

// What one read takes; the wait's deadline is looked at between any two.
const size_t readPiece = 16384;
// The upload's data connection queues no more than this, so that a piece
// accepted means bytes on their way to the handheld, and what it still holds
// at the end drains well within the limit on a slow link. (At 32 KiB, Linux
// under Wine wakes a waiting sender so late that loopback runs at 2 MB/s.)
const int dataSendQueue = 0x10000;
// More whole replies waiting than any exchange here can have: out of step.
const size_t mostWaitingReplies = 16;
// A reply of more lines than this is logged only in part.
const int mostLoggedLines = 50;

// Closed with a reset rather than an orderly end: an upload whose data
// connection closes in order is complete to the server, and nothing queued
// goes out after it.
void resetSocket(SOCKET& s) {
    if (s == INVALID_SOCKET)
        return;
    linger abort;
    abort.l_onoff = 1;
    abort.l_linger = 0;
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    closesocket(s);
    s = INVALID_SOCKET;
}

void closeSocket(SOCKET& s) {
    if (s == INVALID_SOCKET)
        return;
    closesocket(s);
    s = INVALID_SOCKET;
}

bool makeNonBlocking(SOCKET s) {
    u_long nonBlocking = 1;
    return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

std::string dotted(unsigned long networkOrder) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&networkOrder);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

} // namespace

std::string loggedCommand(const std::string& line) {
    if (line.compare(0, 4, "PASS") == 0)
        return "PASS ******";
    return printableLine(line);
}

CDeadline::CDeadline(DWORD limitMs) : m_dwStart(GetTickCount()), m_dwLimitMs(limitMs) {}

void CDeadline::Restart() { m_dwStart = GetTickCount(); }

DWORD CDeadline::Left() const {
    const DWORD spent = GetTickCount() - m_dwStart;
    return spent >= m_dwLimitMs ? 0 : m_dwLimitMs - spent;
}

CFtpConnection::CFtpConnection(unsigned long serverAddress, unsigned short port, const FtpLimits& limits)
    : m_serverAddress(serverAddress), m_port(port), m_limits(limits), m_control(INVALID_SOCKET),
      m_listener(INVALID_SOCKET), m_data(INVALID_SOCKET), m_nPreliminary(0), m_nTransferReply(0), m_nLoggedLines(0),
      m_storeCeiling(0), m_nStored(0), m_dwLastProgress(GetTickCount()), m_bBroken(false) {}

CFtpConnection::~CFtpConnection() { Abandon(); }

bool CFtpConnection::Broken() const { return m_control == INVALID_SOCKET || m_bBroken; }

void CFtpConnection::Fail(const char* what, int error) {
    attemptLog("ftp: %s failed: %s", what, errorWithName(static_cast<DWORD>(error)).c_str());
    Abandon();
}

void CFtpConnection::GiveUp(const CDeadline& deadline, const std::string& doing) {
    const DWORD quietMs = GetTickCount() - m_dwLastProgress;
    if (quietMs >= deadline.LimitMs())
        attemptLog("ftp: given up: no progress from the handheld for %s (while %s)",
                   secondsText(deadline.LimitMs()).c_str(), doing.c_str());
    else
        attemptLog("ftp: given up: not done within %s, though the handheld sent or took bytes until %s ago (while %s)",
                   secondsText(deadline.LimitMs()).c_str(), secondsText(quietMs).c_str(), doing.c_str());
    Abandon();
}

void CFtpConnection::CloseData() {
    resetSocket(m_data);
    closeSocket(m_listener);
}

void CFtpConnection::Abandon() {
    CloseData();
    resetSocket(m_control);
}

bool CFtpConnection::Connect() {
    const std::string where = "connect to " + dotted(m_serverAddress) + " port " + std::to_string(m_port);
    m_control = socket(AF_INET, SOCK_STREAM, 0);
    if (m_control == INVALID_SOCKET) {
        Fail(where.c_str(), WSAGetLastError());
        return false;
    }
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = m_serverAddress;
    if (!makeNonBlocking(m_control)) {
        Fail(where.c_str(), WSAGetLastError());
        return false;
    }
    m_dwLastProgress = GetTickCount();
    if (connect(m_control, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        Fail(where.c_str(), WSAGetLastError());
        return false;
    }
    // A refused connect shows as an exception, not as readable.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(m_control, &writable);
    FD_SET(m_control, &failed);
    timeval wait;
    wait.tv_sec = static_cast<long>(m_limits.connectMs / 1000);
    wait.tv_usec = static_cast<long>(m_limits.connectMs % 1000 * 1000);
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) {
        Fail(where.c_str(), WSAGetLastError());
        return false;
    }
    if (ready == 0) {
        Fail(where.c_str(), WSAETIMEDOUT);
        return false;
    }
    int error = 0;
    int length = sizeof error;
    if (getsockopt(m_control, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        error = WSAGetLastError();
    if (error != 0 || !FD_ISSET(m_control, &writable)) {
        Fail(where.c_str(), error ? error : WSAECONNREFUSED);
        return false;
    }
    m_dwLastProgress = GetTickCount();
    return true;
}

CFtpConnection::Event CFtpConnection::Await(const CDeadline& deadline, SOCKET other, int otherWait, bool replies) {
    for (;;) {
        if (replies && !m_replies.empty())
            return replyWaiting;
        if (Broken())
            return broken;
        if (deadline.Passed())
            return timedOut;
        fd_set readable, writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(m_control, &readable);
        if (other != INVALID_SOCKET && (otherWait & waitRead))
            FD_SET(other, &readable);
        if (other != INVALID_SOCKET && (otherWait & waitWrite))
            FD_SET(other, &writable);
        const DWORD ms = deadline.Left();
        timeval wait;
        wait.tv_sec = static_cast<long>(ms / 1000);
        wait.tv_usec = static_cast<long>(ms % 1000 * 1000);
        if (select(0, &readable, &writable, nullptr, &wait) == SOCKET_ERROR) {
            Fail("waiting for the handheld", WSAGetLastError());
            return broken;
        }
        const bool otherReady = other != INVALID_SOCKET && (FD_ISSET(other, &readable) || FD_ISSET(other, &writable));
        if (FD_ISSET(m_control, &readable))
            ReadControl();
        if (otherReady && !Broken())
            return socketReady;
    }
}

bool CFtpConnection::ReadControl() {
    char piece[readPiece];
    const int got = recv(m_control, piece, sizeof piece, 0);
    if (got == 0) {
        attemptLog("ftp: the handheld closed the control connection");
        m_bBroken = true;
        return false;
    }
    if (got == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            return true;
        attemptLog("ftp: control connection failed: %s", errorWithName(static_cast<DWORD>(error)).c_str());
        m_bBroken = true;
        return false;
    }
    m_dwLastProgress = GetTickCount();
    m_lines.Add(piece, static_cast<size_t>(got));
    std::string line;
    while (m_lines.TakeLine(line)) {
        if (++m_nLoggedLines <= mostLoggedLines)
            attemptLog("ftp < %s", printableLine(line).c_str());
        else if (m_nLoggedLines == mostLoggedLines + 1)
            attemptLog("ftp: (further lines of this reply not shown)");
        if (!m_reply.AddLine(line))
            continue;
        const int code = m_reply.Code();
        m_reply.Clear();
        m_nLoggedLines = 0;
        if (ftpPreliminary(code) && ++m_nPreliminary > m_limits.mostPreliminaryReplies) {
            attemptLog("ftp: more than %d preliminary replies to one command: the session is out of step",
                       m_limits.mostPreliminaryReplies);
            m_bBroken = true;
            return false;
        }
        m_replies.push_back(code);
    }
    if (m_replies.size() > mostWaitingReplies) {
        attemptLog("ftp: more replies than commands: the session is out of step");
        m_bBroken = true;
        return false;
    }
    return true;
}

int CFtpConnection::TakeReply() {
    const int code = m_replies.front();
    m_replies.pop_front();
    return code;
}

int CFtpConnection::FinalReply(const CDeadline& deadline, const std::string& doing) {
    for (;;) {
        switch (Await(deadline, INVALID_SOCKET, 0, true)) {
        case replyWaiting:
            if (const int code = TakeReply(); !ftpPreliminary(code))
                return code;
            continue;
        case timedOut:
            GiveUp(deadline, doing);
            return 0;
        default:
            Abandon();
            return 0;
        }
    }
}

bool CFtpConnection::Send(const std::string& line, const CDeadline& deadline) {
    if (Broken())
        return false;
    attemptLog("ftp > %s", loggedCommand(line).c_str());
    m_nPreliminary = 0;
    const std::string wire = line + "\r\n";
    size_t sent = 0;
    while (sent < wire.size()) {
        const int n = send(m_control, wire.data() + sent, static_cast<int>(wire.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        const int error = WSAGetLastError();
        if (n == SOCKET_ERROR && error != WSAEWOULDBLOCK) {
            Fail("sending a command", error);
            return false;
        }
        switch (Await(deadline, m_control, waitWrite, false)) {
        case socketReady:
            continue;
        case timedOut:
            GiveUp(deadline, "sending " + loggedCommand(line));
            return false;
        default:
            Abandon();
            return false;
        }
    }
    return true;
}

int CFtpConnection::Command(const std::string& line) {
    // The command and its final reply, whatever preliminary ones come meanwhile.
    const CDeadline deadline(m_limits.stallMs);
    if (!Send(line, deadline))
        return 0;
    return FinalReply(deadline, "waiting for the reply to " + loggedCommand(line));
}

bool CFtpConnection::LogIn(const std::string& user, const std::string& password) {
    if (!Connect())
        return false;
    // A login is a few short lines and ends within the limit whatever comes meanwhile.
    const CDeadline deadline(m_limits.stallMs);
    int code = FinalReply(deadline, "logging in");
    if (!ftpCompleted(code)) {
        if (code)
            attemptLog("ftp: the greeting is no welcome (%d)", code);
        return false;
    }
    if (!Send("USER " + user, deadline))
        return false;
    code = FinalReply(deadline, "logging in");
    if (ftpIntermediate(code)) {
        if (!Send("PASS " + password, deadline))
            return false;
        code = FinalReply(deadline, "logging in");
    }
    return ftpCompleted(code);
}

bool CFtpConnection::OpenDataPort() {
    sockaddr_in local;
    int length = sizeof local;
    if (getsockname(m_control, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        Fail("finding this side's address", WSAGetLastError());
        return false;
    }
    local.sin_port = 0;
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    length = sizeof local;
    if (m_listener == INVALID_SOCKET ||
        bind(m_listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || listen(m_listener, 1) != 0 ||
        !makeNonBlocking(m_listener) || getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        Fail("opening a data port", WSAGetLastError());
        return false;
    }
    const int code = Command("PORT " + portArgument(ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)));
    if (!ftpCompleted(code)) {
        CloseData();
        return false;
    }
    return true;
}

void CFtpConnection::TakeDataConnection() {
    sockaddr_in from;
    int length = sizeof from;
    SOCKET s = accept(m_listener, reinterpret_cast<sockaddr*>(&from), &length);
    if (s == INVALID_SOCKET)
        return;
    if (!dataConnectionAllowed(ntohl(m_serverAddress), ntohl(from.sin_addr.s_addr))) {
        // Only the handheld may take part in its transfer.
        attemptLog("ftp: data connection from %s refused: not the handheld", dotted(from.sin_addr.s_addr).c_str());
        resetSocket(s);
        return;
    }
    if (from.sin_addr.s_addr != m_serverAddress)
        attemptLog("ftp: data connection from %s, another address of the handheld's host",
                   dotted(from.sin_addr.s_addr).c_str());
    m_data = s;
    closeSocket(m_listener);
    m_dwLastProgress = GetTickCount();
    if (!makeNonBlocking(m_data))
        Fail("the data connection", WSAGetLastError());
}

bool CFtpConnection::AcceptData(const std::string& command, const CDeadline& deadline) {
    const std::string doing = "waiting for the data connection of " + command;
    bool started = false;
    for (;;) {
        // The final reply may follow at once; it is the transfer's to take.
        if (started && m_data != INVALID_SOCKET)
            return true;
        const SOCKET listening = m_data == INVALID_SOCKET ? m_listener : INVALID_SOCKET;
        switch (Await(deadline, listening, waitRead, true)) {
        case replyWaiting:
            if (!ftpPreliminary(TakeReply())) {
                // Refused, or done without ever sending a byte.
                CloseData();
                return false;
            }
            started = true;
            continue;
        case socketReady:
            TakeDataConnection();
            continue;
        case timedOut:
            GiveUp(deadline, doing);
            return false;
        default:
            Abandon();
            return false;
        }
    }
}

bool CFtpConnection::StartTransfer(const std::string& typeCommand, const std::string& command) {
    m_nTransferReply = 0;
    if (!ftpCompleted(Command(typeCommand)) || !OpenDataPort())
        return false;
    // The data connection within the limit from the command, whatever
    // preliminary replies come meanwhile.
    const CDeadline deadline(m_limits.stallMs);
    return Send(command, deadline) && AcceptData(command, deadline);
}

bool CFtpConnection::StartStore(const std::string& name, unsigned long long size) {
    m_sending = name;
    m_nStored = 0;
    const unsigned long long ceilingMs = m_limits.stallMs + size * 1000 / m_limits.slowestUploadRate;
    m_storeCeiling = CDeadline(ceilingMs < 0xFFFFFFF0ull ? static_cast<DWORD>(ceilingMs) : 0xFFFFFFF0ul);
    if (!StartTransfer("TYPE I", "STOR " + name))
        return false;
    setsockopt(m_data, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&dataSendQueue), sizeof dataSendQueue);
    return true;
}

bool CFtpConnection::SendData(const char* data, size_t size) {
    CDeadline stall(m_limits.stallMs);
    size_t sent = 0;
    while (sent < size) {
        if (Broken()) {
            Abandon();
            return false;
        }
        if (m_data == INVALID_SOCKET)
            return false;
        if (m_storeCeiling.Passed())
            break;
        const int n = send(m_data, data + sent, static_cast<int>(size - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            m_nStored += static_cast<unsigned long long>(n);
            m_dwLastProgress = GetTickCount();
            stall.Restart();
            continue;
        }
        const int error = WSAGetLastError();
        if (n == SOCKET_ERROR && error != WSAEWOULDBLOCK) {
            attemptLog("ftp: sending %s failed: %s", m_sending.c_str(),
                       errorWithName(static_cast<DWORD>(error)).c_str());
            resetSocket(m_data);
            return false;
        }
        const CDeadline& wait = CDeadline::Sooner(stall, m_storeCeiling);
        const Event event = Await(wait, m_data, waitWrite, true);
        if (event == socketReady)
            continue;
        if (event == replyWaiting) {
            // A reply in the middle of an upload ends it.
            m_nTransferReply = TakeReply();
            resetSocket(m_data);
            return false;
        }
        if (event == timedOut && !m_storeCeiling.Passed()) {
            GiveUp(stall, "sending " + m_sending);
            return false;
        }
        if (event == broken) {
            Abandon();
            return false;
        }
        break;
    }
    if (sent == size)
        return true;
    attemptLog("ftp: given up: the upload of %s did not end within %s, %llu bytes sent (while sending %s)",
               m_sending.c_str(), secondsText(m_storeCeiling.LimitMs()).c_str(), m_nStored, m_sending.c_str());
    Abandon();
    return false;
}

bool CFtpConnection::FinishStore() {
    if (m_data == INVALID_SOCKET)
        return false;
    // The rest queued goes out before the end of the data, which tells the
    // server the file is whole.
    shutdown(m_data, 1);
    const CDeadline deadline(m_limits.stallMs);
    const int code = m_nTransferReply ? m_nTransferReply
                                      : FinalReply(deadline, "waiting for the reply to STOR " + m_sending);
    m_nTransferReply = 0;
    closeSocket(m_data);
    return ftpCompleted(code);
}

void CFtpConnection::AbortStore() {
    resetSocket(m_data);
    if (m_nTransferReply || Broken()) {
        m_nTransferReply = 0;
        return;
    }
    // Its reply, whatever it says, keeps the session in step for the clean-up.
    const CDeadline deadline(m_limits.stallMs);
    FinalReply(deadline, "waiting for the reply to the cut upload of " + m_sending);
}

bool CFtpConnection::List(CListingScan& scan, const std::string& name) {
    const std::string command = name.empty() ? "LIST" : "LIST " + name;
    const CDeadline ceiling(m_limits.listingMs);
    if (!StartTransfer("TYPE A", command))
        return false;
    const std::string doing = "waiting for the reply to " + command;
    CDeadline stall(m_limits.stallMs);
    bool ended = false;
    int code = 0;
    while (!code || !ended) {
        const Event event = Await(CDeadline::Sooner(stall, ceiling), ended ? INVALID_SOCKET : m_data, waitRead, true);
        if (event == replyWaiting) {
            const int reply = TakeReply();
            if (ftpPreliminary(reply))
                continue;
            code = reply;
            if (!ftpCompleted(code)) {
                // Refused half-way: the listing is of no use.
                CloseData();
                return false;
            }
            continue;
        }
        if (event == timedOut && ceiling.Passed()) {
            attemptLog("ftp: given up: the listing did not end within %s (while receiving the listing)",
                       secondsText(ceiling.LimitMs()).c_str());
            Abandon();
            return false;
        }
        if (event == timedOut) {
            GiveUp(stall, ended ? doing : "receiving the listing");
            return false;
        }
        if (event == broken) {
            Abandon();
            return false;
        }
        char piece[readPiece];
        const int got = recv(m_data, piece, sizeof piece, 0);
        if (got > 0) {
            scan.Add(piece, static_cast<size_t>(got));
            m_dwLastProgress = GetTickCount();
            stall.Restart();
        } else if (got == 0) {
            scan.End();
            closeSocket(m_data);
            ended = true;
        } else if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK) {
            attemptLog("ftp: receiving the listing failed: %s", errorWithName(static_cast<DWORD>(error)).c_str());
            resetSocket(m_data);
            if (!code)
                FinalReply(CDeadline(m_limits.stallMs), doing);
            return false;
        }
    }
    return true;
}

void CFtpConnection::Quit() {
    if (Broken()) {
        Abandon();
        return;
    }
    const CDeadline deadline(m_limits.stallMs);
    if (Send("QUIT", deadline))
        FinalReply(deadline, "waiting for the reply to QUIT");
    CloseData();
    closeSocket(m_control);
}
