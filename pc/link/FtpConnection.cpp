#include "pc/link/FtpConnection.h"

#include <cstdio>
#include <cstring>

#include "pc/link/AttemptLog.h"
#include "pc/link/FtpDataPort.h"
#include "pc/link/LinkLogText.h"
#include "pc/link/LinkStop.h"

namespace {

// What one read takes; the wait's deadline is looked at between any two.
const std::size_t readPiece = 16384;

// Closed with a reset rather than an orderly end: an upload whose data
// connection closes in order is complete to the server, and nothing queued
// goes out after it.
void reset(LinkSocket& s) {
    resetSocket(s);
    s = noSocket;
}

void close(LinkSocket& s) {
    closeSocket(s);
    s = noSocket;
}

// The address in host order, as the data port's rules take it.
unsigned long hostOrder(const LinkAddress& a) {
    return static_cast<unsigned long>(a.bytes[0]) << 24 | static_cast<unsigned long>(a.bytes[1]) << 16 |
           static_cast<unsigned long>(a.bytes[2]) << 8 | a.bytes[3];
}

std::string dotted(const LinkAddress& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a.bytes[0], a.bytes[1], a.bytes[2], a.bytes[3]);
    return text;
}

LinkAddress serverAt(unsigned long serverAddress, unsigned short port) {
    const std::uint32_t networkOrder = static_cast<std::uint32_t>(serverAddress);
    LinkAddress to;
    std::memcpy(to.bytes, &networkOrder, 4);
    to.port = port;
    return to;
}

} // namespace

CFtpConnection::CFtpConnection(unsigned long serverAddress, unsigned short port, const FtpLimits& limits)
    : m_server(serverAt(serverAddress, port)), m_limits(limits), m_control(noSocket), m_listener(noSocket),
      m_data(noSocket), m_nPreliminary(0), m_nTransferReply(0), m_nLoggedLines(0), m_storeCeiling(0), m_nStored(0),
      m_lastProgressMs(linkClockMs()), m_bBroken(false) {}

CFtpConnection::~CFtpConnection() { Abandon(); }

bool CFtpConnection::Broken() const { return m_control == noSocket || m_bBroken; }

void CFtpConnection::Fail(const char* what, int error) {
    attemptLog("ftp: %s failed: %s", what, systemErrorText(error).c_str());
    Abandon();
}

void CFtpConnection::GiveUp(const CDeadline& deadline, const std::string& doing) {
    const std::uint32_t quietMs = linkClockMs() - m_lastProgressMs;
    if (quietMs >= deadline.LimitMs())
        attemptLog("ftp: given up: no progress from the handheld for %s (while %s)",
                   secondsText(deadline.LimitMs()).c_str(), doing.c_str());
    else
        attemptLog("ftp: given up: not done within %s, though the handheld sent or took bytes until %s ago (while %s)",
                   secondsText(deadline.LimitMs()).c_str(), secondsText(quietMs).c_str(), doing.c_str());
    Abandon();
}

bool CFtpConnection::Stopped(const std::string& doing) {
    if (!takeLinkStop())
        return false;
    attemptLog("ftp: stopped by the owner (while %s)", doing.c_str());
    Abandon();
    return true;
}

void CFtpConnection::CloseData() {
    reset(m_data);
    close(m_listener);
}

void CFtpConnection::Abandon() {
    CloseData();
    reset(m_control);
}

bool CFtpConnection::Connect() {
    m_lastProgressMs = linkClockMs();
    int error = 0;
    m_control = connectWithin(m_server, m_limits.connectMs, &error);
    if (m_control == noSocket) {
        if (!Stopped("connecting"))
            Fail(("connect to " + dotted(m_server) + " port " + std::to_string(m_server.port)).c_str(), error);
        return false;
    }
    m_lastProgressMs = linkClockMs();
    return true;
}

CFtpConnection::Event CFtpConnection::Await(const CDeadline& deadline, LinkSocket other, int otherWait, bool replies) {
    for (;;) {
        if (replies && !m_replies.empty())
            return replyWaiting;
        if (Broken() || Stopped("waiting for the handheld"))
            return broken;
        if (deadline.Passed())
            return timedOut;
        SocketWait waits[2] = {{m_control, true, false, false, false},
                               {other, (otherWait & waitRead) != 0, (otherWait & waitWrite) != 0, false, false}};
        int error = 0;
        if (waitForSockets(waits, 2, deadline.Left(), &error) < 0) {
            Fail("waiting for the handheld", error);
            return broken;
        }
        const bool otherReady = other != noSocket && (waits[1].readable || waits[1].writable);
        if (waits[0].readable)
            ReadControl();
        if (otherReady && !Broken())
            return socketReady;
    }
}

bool CFtpConnection::ReadControl() {
    char piece[readPiece];
    int error = 0;
    const long got = receiveSome(m_control, piece, sizeof piece, &error);
    if (got == 0) {
        attemptLog("ftp: the handheld closed the control connection");
        m_bBroken = true;
        return false;
    }
    if (got == socketWouldWait)
        return true;
    if (got < 0) {
        attemptLog("ftp: control connection failed: %s", systemErrorText(error).c_str());
        m_bBroken = true;
        return false;
    }
    m_lastProgressMs = linkClockMs();
    m_lines.Add(piece, static_cast<std::size_t>(got));
    std::string line;
    while (m_lines.TakeLine(line)) {
        if (++m_nLoggedLines <= facts::logMostReplyLines)
            attemptLog("ftp < %s", printableLine(line).c_str());
        else if (m_nLoggedLines == facts::logMostReplyLines + 1)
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
    if (m_replies.size() > facts::ftpMostWaitingReplies) {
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
        switch (Await(deadline, noSocket, 0, true)) {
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
    attemptLog("ftp > %s", sentLineForLog(line).c_str());
    m_nPreliminary = 0;
    const std::string wire = line + "\r\n";
    std::size_t sent = 0;
    while (sent < wire.size()) {
        int error = 0;
        const long n = sendSome(m_control, wire.data() + sent, wire.size() - sent, &error);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n != socketWouldWait) {
            Fail("sending a command", error);
            return false;
        }
        switch (Await(deadline, m_control, waitWrite, false)) {
        case socketReady:
            continue;
        case timedOut:
            GiveUp(deadline, "sending " + sentLineForLog(line));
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
    return FinalReply(deadline, "waiting for the reply to " + sentLineForLog(line));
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
    LinkAddress listening;
    int error = 0;
    m_listener = listenBeside(m_control, &listening, &error);
    if (m_listener == noSocket) {
        Fail("opening a data port", error);
        return false;
    }
    const int code = Command("PORT " + portArgument(hostOrder(listening), listening.port));
    if (!ftpCompleted(code)) {
        CloseData();
        return false;
    }
    return true;
}

void CFtpConnection::TakeDataConnection() {
    LinkAddress from;
    int error = 0;
    LinkSocket s = acceptConnection(m_listener, &from, &error);
    if (s == noSocket)
        return;
    if (!dataConnectionAllowed(hostOrder(m_server), hostOrder(from))) {
        // Only the handheld may take part in its transfer.
        attemptLog("ftp: data connection from %s refused: not the handheld", dotted(from).c_str());
        reset(s);
        return;
    }
    if (hostOrder(from) != hostOrder(m_server))
        attemptLog("ftp: data connection from %s, another address of the handheld's host", dotted(from).c_str());
    m_data = s;
    close(m_listener);
    m_lastProgressMs = linkClockMs();
}

bool CFtpConnection::AcceptData(const std::string& command, const CDeadline& deadline) {
    const std::string doing = "waiting for the data connection of " + command;
    bool started = false;
    for (;;) {
        // The final reply may follow at once; it is the transfer's to take.
        if (started && m_data != noSocket)
            return true;
        const LinkSocket listening = m_data == noSocket ? m_listener : noSocket;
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
    m_storeCeiling = CDeadline(ceilingMs < 0xFFFFFFF0ull ? static_cast<std::uint32_t>(ceilingMs) : 0xFFFFFFF0u);
    if (!StartTransfer("TYPE I", "STOR " + name))
        return false;
    // A piece accepted is then on its way to the handheld. (At 32 KiB, Linux
    // under Wine wakes a waiting sender so late that loopback runs at 2 MB/s.)
    setSendQueue(m_data, facts::ftpDataSendQueueBytes);
    return true;
}

bool CFtpConnection::SendData(const char* data, std::size_t size) {
    CDeadline stall(m_limits.stallMs);
    std::size_t sent = 0;
    while (sent < size) {
        if (Broken() || Stopped("sending " + m_sending)) {
            Abandon();
            return false;
        }
        if (m_data == noSocket)
            return false;
        if (m_storeCeiling.Passed())
            break;
        int error = 0;
        const long n = sendSome(m_data, data + sent, size - sent, &error);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            m_nStored += static_cast<unsigned long long>(n);
            m_lastProgressMs = linkClockMs();
            stall.Restart();
            continue;
        }
        if (n != socketWouldWait) {
            attemptLog("ftp: sending %s failed: %s", m_sending.c_str(), systemErrorText(error).c_str());
            reset(m_data);
            return false;
        }
        const CDeadline& wait = CDeadline::Sooner(stall, m_storeCeiling);
        const Event event = Await(wait, m_data, waitWrite, true);
        if (event == socketReady)
            continue;
        if (event == replyWaiting) {
            // A preliminary reply (some servers send one more once the data
            // flows) is no end; a final reply in the middle of an upload is.
            const int reply = TakeReply();
            if (ftpPreliminary(reply))
                continue;
            m_nTransferReply = reply;
            reset(m_data);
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
    if (m_data == noSocket)
        return false;
    // The rest queued goes out before the end of the data, which tells the
    // server the file is whole.
    int error = 0;
    shutdownSending(m_data, &error);
    const CDeadline deadline(m_limits.stallMs);
    const int code = m_nTransferReply ? m_nTransferReply
                                      : FinalReply(deadline, "waiting for the reply to STOR " + m_sending);
    m_nTransferReply = 0;
    close(m_data);
    return ftpCompleted(code);
}

void CFtpConnection::AbortStore() {
    reset(m_data);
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
        const Event event = Await(CDeadline::Sooner(stall, ceiling), ended ? noSocket : m_data, waitRead, true);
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
        int error = 0;
        const long got = receiveSome(m_data, piece, sizeof piece, &error);
        if (got > 0) {
            scan.Add(piece, static_cast<std::size_t>(got));
            m_lastProgressMs = linkClockMs();
            stall.Restart();
        } else if (got == 0) {
            scan.End();
            close(m_data);
            ended = true;
        } else if (got != socketWouldWait) {
            attemptLog("ftp: receiving the listing failed: %s", systemErrorText(error).c_str());
            reset(m_data);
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
    close(m_control);
}
