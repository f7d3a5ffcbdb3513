#include "pc/link/FtpConnection.h"

#include <cstdio>
#include <cstring>

#include "pc/link/AttemptLog.h"

namespace {

const size_t readPiece = 16384;
// The upload's data connection queues no more than this, so that a piece
// accepted means bytes on their way to the handheld, and what it still holds
// at the end drains well within the limit on a slow link. (At 32 KiB, Linux
// under Wine wakes a waiting sender so late that loopback runs at 2 MB/s.)
const int dataSendQueue = 0x10000;
// More whole answers waiting than any exchange here can have: out of step.
const size_t mostWaitingAnswers = 16;
// An answer of more lines than this is logged only in part.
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

// "60 s", "1.5 s"
std::string seconds(DWORD ms) {
    char text[32];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%lu", ms / 1000);
    else
        std::snprintf(text, sizeof text, "%lu.%lu", ms / 1000, ms % 1000 / 100);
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
      m_listener(INVALID_SOCKET), m_data(INVALID_SOCKET), m_nTransferAnswer(0), m_nLoggedLines(0),
      m_bControlClosed(false) {}

CFtpConnection::~CFtpConnection() { Abandon(); }

bool CFtpConnection::Broken() const { return m_control == INVALID_SOCKET || m_bControlClosed; }

void CFtpConnection::Fail(const char* what, int error) {
    attemptLog("ftp: %s failed: %s", what, errorWithName(static_cast<DWORD>(error)).c_str());
    Abandon();
}

void CFtpConnection::GiveUp(const CDeadline& deadline, const std::string& doing) {
    attemptLog("ftp: given up: no progress from the handheld for %s s (while %s)", seconds(deadline.LimitMs()).c_str(),
               doing.c_str());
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
    if (connect(m_control, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        Fail(where.c_str(), WSAGetLastError());
        return false;
    }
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
    return true;
}

bool CFtpConnection::WaitFor(SOCKET other, int otherWait, DWORD ms, bool& controlReady, bool& otherReady) {
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    if (m_control != INVALID_SOCKET && !m_bControlClosed)
        FD_SET(m_control, &readable);
    if (other != INVALID_SOCKET && (otherWait & waitRead))
        FD_SET(other, &readable);
    if (other != INVALID_SOCKET && (otherWait & waitWrite))
        FD_SET(other, &writable);
    timeval wait;
    wait.tv_sec = static_cast<long>(ms / 1000);
    wait.tv_usec = static_cast<long>(ms % 1000 * 1000);
    controlReady = otherReady = false;
    if (readable.fd_count == 0 && writable.fd_count == 0) {
        Sleep(ms);
        return true;
    }
    if (select(0, &readable, &writable, nullptr, &wait) == SOCKET_ERROR) {
        Fail("waiting for the handheld", WSAGetLastError());
        return false;
    }
    controlReady = m_control != INVALID_SOCKET && FD_ISSET(m_control, &readable);
    otherReady = other != INVALID_SOCKET && (FD_ISSET(other, &readable) || FD_ISSET(other, &writable));
    return true;
}

bool CFtpConnection::ReadControl() {
    char piece[4096];
    for (;;) {
        const int got = recv(m_control, piece, sizeof piece, 0);
        if (got == 0) {
            attemptLog("ftp: the handheld closed the control connection");
            m_bControlClosed = true;
            return false;
        }
        if (got == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK)
                return true;
            attemptLog("ftp: control connection failed: %s", errorWithName(static_cast<DWORD>(error)).c_str());
            m_bControlClosed = true;
            return false;
        }
        m_lines.Add(piece, static_cast<size_t>(got));
        std::string line;
        while (m_lines.TakeLine(line)) {
            if (++m_nLoggedLines <= mostLoggedLines)
                attemptLog("ftp < %s", printableLine(line).c_str());
            else if (m_nLoggedLines == mostLoggedLines + 1)
                attemptLog("ftp: (further lines of this answer not shown)");
            if (m_reply.AddLine(line)) {
                m_answers.push_back(m_reply.Code());
                m_reply.Clear();
                m_nLoggedLines = 0;
            }
        }
        if (m_answers.size() > mostWaitingAnswers) {
            attemptLog("ftp: more answers than commands: the session is out of step");
            m_bControlClosed = true;
            return false;
        }
    }
}

int CFtpConnection::Answer(CDeadline& deadline, const std::string& doing) {
    for (;;) {
        if (!m_answers.empty()) {
            const int code = m_answers.front();
            m_answers.pop_front();
            return code;
        }
        if (Broken()) {
            Abandon();
            return 0;
        }
        if (deadline.Passed()) {
            GiveUp(deadline, doing);
            return 0;
        }
        bool controlReady = false, unused = false;
        if (!WaitFor(INVALID_SOCKET, 0, deadline.Left(), controlReady, unused))
            return 0;
        if (controlReady)
            ReadControl();
    }
}

bool CFtpConnection::Send(const std::string& line) {
    if (Broken())
        return false;
    attemptLog("ftp > %s", loggedCommand(line).c_str());
    const std::string wire = line + "\r\n";
    CDeadline deadline(m_limits.stallMs);
    size_t sent = 0;
    while (sent < wire.size()) {
        const int n = send(m_control, wire.data() + sent, static_cast<int>(wire.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            deadline.Restart();
            continue;
        }
        const int error = WSAGetLastError();
        if (n == SOCKET_ERROR && error != WSAEWOULDBLOCK) {
            Fail("sending a command", error);
            return false;
        }
        if (deadline.Passed()) {
            GiveUp(deadline, "sending " + loggedCommand(line));
            return false;
        }
        bool controlReady = false, unused = false;
        if (!WaitFor(m_control, waitWrite, deadline.Left(), controlReady, unused))
            return false;
        if (controlReady && !ReadControl()) {
            Abandon();
            return false;
        }
    }
    return true;
}

int CFtpConnection::Command(const std::string& line) {
    if (!Send(line))
        return 0;
    CDeadline deadline(m_limits.stallMs);
    const std::string doing = "waiting for the answer to " + loggedCommand(line);
    int code = Answer(deadline, doing);
    while (ftpPreliminary(code)) {
        deadline.Restart();
        code = Answer(deadline, doing);
    }
    return code;
}

bool CFtpConnection::LogIn(const std::string& user, const std::string& password) {
    if (!Connect())
        return false;
    // A login is a few short lines and ends within the limit whatever comes meanwhile.
    CDeadline deadline(m_limits.stallMs);
    int code = Answer(deadline, "logging in");
    while (ftpPreliminary(code))
        code = Answer(deadline, "logging in");
    if (code != 220)
        return false;
    if (!Send("USER " + user))
        return false;
    code = Answer(deadline, "logging in");
    if (ftpIntermediate(code)) {
        if (!Send("PASS " + password))
            return false;
        code = Answer(deadline, "logging in");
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

bool CFtpConnection::AcceptData(const std::string& command) {
    CDeadline deadline(m_limits.stallMs);
    const std::string doing = "waiting for the data connection of " + command;
    bool started = false;
    for (;;) {
        // The final answer may follow at once; it is the transfer's to take.
        if (started && m_data != INVALID_SOCKET)
            return true;
        if (!m_answers.empty()) {
            const int code = m_answers.front();
            m_answers.pop_front();
            if (!ftpPreliminary(code)) {
                // Refused, or done without ever sending a byte.
                CloseData();
                return false;
            }
            started = true;
            deadline.Restart();
            continue;
        }
        if (Broken()) {
            Abandon();
            return false;
        }
        if (deadline.Passed()) {
            GiveUp(deadline, doing);
            return false;
        }
        bool controlReady = false, incoming = false;
        const SOCKET waitedOn = m_data == INVALID_SOCKET ? m_listener : INVALID_SOCKET;
        if (!WaitFor(waitedOn, waitRead, deadline.Left(), controlReady, incoming))
            return false;
        if (controlReady)
            ReadControl();
        if (incoming) {
            sockaddr_in from;
            int length = sizeof from;
            SOCKET s = accept(m_listener, reinterpret_cast<sockaddr*>(&from), &length);
            if (s == INVALID_SOCKET)
                continue;
            if (from.sin_addr.s_addr != m_serverAddress) {
                // Only the handheld may take part in its transfer.
                attemptLog("ftp: data connection from %s refused: not the handheld",
                           dotted(from.sin_addr.s_addr).c_str());
                resetSocket(s);
                continue;
            }
            m_data = s;
            closeSocket(m_listener);
            if (!makeNonBlocking(m_data)) {
                Fail("the data connection", WSAGetLastError());
                return false;
            }
            deadline.Restart();
        }
    }
}

bool CFtpConnection::StartTransfer(const std::string& typeCommand, const std::string& command) {
    m_nTransferAnswer = 0;
    if (!ftpCompleted(Command(typeCommand)) || !OpenDataPort() || !Send(command))
        return false;
    return AcceptData(command);
}

bool CFtpConnection::StartStore(const std::string& name) {
    if (!StartTransfer("TYPE I", "STOR " + name))
        return false;
    setsockopt(m_data, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&dataSendQueue), sizeof dataSendQueue);
    m_sending = name;
    return true;
}

bool CFtpConnection::SendData(const char* data, size_t size) {
    CDeadline deadline(m_limits.stallMs);
    size_t sent = 0;
    while (sent < size) {
        if (Broken()) {
            Abandon();
            return false;
        }
        if (m_data == INVALID_SOCKET)
            return false;
        const int n = send(m_data, data + sent, static_cast<int>(size - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            deadline.Restart();
            continue;
        }
        const int error = WSAGetLastError();
        if (n == SOCKET_ERROR && error != WSAEWOULDBLOCK) {
            attemptLog("ftp: sending %s failed: %s", m_sending.c_str(),
                       errorWithName(static_cast<DWORD>(error)).c_str());
            resetSocket(m_data);
            return false;
        }
        if (deadline.Passed()) {
            GiveUp(deadline, "sending " + m_sending);
            return false;
        }
        bool controlReady = false, writable = false;
        if (!WaitFor(m_data, waitWrite, deadline.Left(), controlReady, writable))
            return false;
        if (controlReady) {
            ReadControl();
            if (!m_answers.empty()) {
                // An answer in the middle of an upload ends it.
                m_nTransferAnswer = m_answers.front();
                m_answers.pop_front();
                resetSocket(m_data);
                return false;
            }
        }
    }
    return true;
}

bool CFtpConnection::FinishStore() {
    if (m_data == INVALID_SOCKET)
        return false;
    // The rest queued goes out before the end of the data, which tells the
    // server the file is whole.
    shutdown(m_data, 1);
    CDeadline deadline(m_limits.stallMs);
    const int code = m_nTransferAnswer ? m_nTransferAnswer
                                       : Answer(deadline, "waiting for the answer to STOR " + m_sending);
    m_nTransferAnswer = 0;
    closeSocket(m_data);
    return ftpCompleted(code);
}

void CFtpConnection::AbortStore() {
    resetSocket(m_data);
    if (m_nTransferAnswer || Broken()) {
        m_nTransferAnswer = 0;
        return;
    }
    // Its answer, whatever it says, keeps the session in step for the clean-up.
    CDeadline deadline(m_limits.stallMs);
    Answer(deadline, "waiting for the answer to the cut upload of " + m_sending);
}

bool CFtpConnection::List(CListingScan& scan) {
    if (!StartTransfer("TYPE A", "LIST"))
        return false;
    CDeadline stall(m_limits.stallMs);
    CDeadline ceiling(m_limits.listingMs);
    bool ended = false;
    int code = 0;
    for (;;) {
        if (!m_answers.empty()) {
            code = m_answers.front();
            m_answers.pop_front();
            if (ftpPreliminary(code))
                code = 0;
            stall.Restart();
        }
        if (code && ended)
            break;
        if (code && !ftpCompleted(code)) {
            // Refused half-way: the listing is of no use.
            CloseData();
            return false;
        }
        if (Broken()) {
            Abandon();
            return false;
        }
        if (ceiling.Passed()) {
            attemptLog("ftp: given up: the listing did not end within %s s (while receiving the listing)",
                       seconds(ceiling.LimitMs()).c_str());
            Abandon();
            return false;
        }
        if (stall.Passed()) {
            GiveUp(stall, ended ? "waiting for the answer to LIST" : "receiving the listing");
            return false;
        }
        const DWORD wait = stall.Left() < ceiling.Left() ? stall.Left() : ceiling.Left();
        bool controlReady = false, readable = false;
        if (!WaitFor(ended ? INVALID_SOCKET : m_data, waitRead, wait, controlReady, readable))
            return false;
        if (controlReady)
            ReadControl();
        if (readable) {
            char piece[readPiece];
            const int got = recv(m_data, piece, sizeof piece, 0);
            if (got > 0) {
                scan.Add(piece, static_cast<size_t>(got));
                stall.Restart();
            } else if (got == 0) {
                scan.End();
                closeSocket(m_data);
                ended = true;
            } else if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK) {
                attemptLog("ftp: receiving the listing failed: %s", errorWithName(static_cast<DWORD>(error)).c_str());
                resetSocket(m_data);
                CDeadline answer(m_limits.stallMs);
                if (!code)
                    Answer(answer, "waiting for the answer to LIST");
                return false;
            }
        }
    }
    return ftpCompleted(code);
}

void CFtpConnection::Quit() {
    if (Broken()) {
        Abandon();
        return;
    }
    if (Send("QUIT")) {
        CDeadline deadline(m_limits.stallMs);
        Answer(deadline, "waiting for the answer to QUIT");
    }
    CloseData();
    closeSocket(m_control);
}
