#include "pc/link/fuzz/ScriptedFtpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "pc/link/FtpReply.h"
#include "cmake/SystemFacts.h"

// The script, answer by answer. Each command (and the connection, for the
// greeting) is answered by pieces until, as CRepliesApart reads what was
// sent, every command has its final reply; then the server reads the next
// command. A piece is one byte, then what it names:
//   kind = byte & 3
//     0  the reply a server gives the command: 220 greeting, 331 to USER (230
//        with byte & 64), 230 PASS, 250 CWD and DELE, 200 TYPE and PORT, 221
//        QUIT, 502 else; STOR and LIST: an exchange, one more byte `how`:
//          how & 3   data connection: 0 from 127.0.0.1, 1 none, 2 one reset at
//                    once, 3 from 127.0.0.2
//          how & 4   no 150 first
//          how & 8   the final reply before the data, not after
//          how & 16  STOR: 451 after the data; LIST: the data connection reset
//                    at its end, not closed
//        LIST then sends a listing: a byte for its count of lines (0 to 3),
//        each a byte `line` and what it names (see Listing)
//     1  a reply of a code (two bytes, modulo 1000) and a text (a byte for its
//        length modulo 32, then the bytes)
//     2  bytes as they are: a byte for their count less one, then the bytes
//     3  the server closes the connection
//   byte & 4   kinds 0 and 1: the reply in multi-line form
//   byte & 8   kinds 0 and 1: lines end in LF alone
//   byte & 32  sent in two writes
// A spent script closes the connection.

namespace {

// The longest the server waits for the client, past any bound the fuzzer
// gives it: a client that keeps the server waiting so long is past its own.
const int patienceMs = 3000;

class CScript {
public:
    CScript(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size), m_at(0) {}
    bool Spent() const { return m_at >= m_size; }
    unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string Bytes(std::size_t most) {
        const std::size_t n = std::min(most, m_size - std::min(m_at, m_size));
        std::string bytes(reinterpret_cast<const char*>(m_data) + m_at, n);
        m_at += n;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at;
};

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void resetFd(int& fd) {
    if (fd < 0)
        return;
    const linger abort = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    closeFd(fd);
}

// Each reply goes out as it is written: with Nagle's algorithm a second small
// reply waits for the client's delayed acknowledgement of the first, 40 ms on
// Linux, as long as the short limits the fuzzer gives the client.
void sendAtOnce(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// What arrives is acknowledged at once, not with the usual delay: the client
// sends a command after another without a reply between (when it has replies
// waiting), and the second then waits for that acknowledgement. Linux takes
// this back after a while, so it is asked for before each read.
void acknowledgeAtOnce(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Waits for the first of two descriptors (b may be -1) to be readable:
// 1 a, 2 b, 3 both, 0 neither within patienceMs.
int readable(int a, int b) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (::poll(fds, b >= 0 ? 2 : 1, patienceMs) <= 0)
        return 0;
    return (fds[0].revents ? 1 : 0) | (b >= 0 && fds[1].revents ? 2 : 0);
}

std::string reply(int code, const std::string& text, unsigned shape) {
    const char* end = (shape & 8) ? "\n" : "\r\n";
    char number[4];
    std::snprintf(number, sizeof number, "%03d", code % 1000);
    if (shape & 4)
        return std::string(number) + "-" + text + end + " and more" + end + number + " end" + end;
    return std::string(number) + " " + text + end;
}

class CSession {
public:
    CSession(int control, CScript& script, ServedSession& served)
        : m_control(control), m_script(script), m_served(served) {}
    // Whatever is still open ends as End has it, the control connection
    // last; after QUIT the client ends it (Release).
    ~CSession() {
        if (m_bControlGone)
            resetFd(m_control);
        else if (m_bQuit)
            m_ending.push_back(m_control);
        else
            End(m_control);
        for (int fd : m_ending)
            Release(fd);
    }

    void Run() {
        Answer("", "");
        std::string line;
        while (!m_bEnded && NextCommand(line)) {
            m_served.commands.push_back({line, {}});
            const std::size_t space = line.find(' ');
            std::string verb = line.substr(0, space);
            std::transform(verb.begin(), verb.end(), verb.begin(), ::toupper);
            const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
            if (verb == "PORT")
                TakePort(argument);
            Answer(verb, argument);
            // Nothing comes after the reply to QUIT.
            if (verb == "QUIT" && !ClientWaits())
                m_bEnded = m_bQuit = true;
        }
    }

private:
    // The client awaits a final reply: fewer were sent than its commands
    // and the greeting.
    bool ClientWaits() const { return m_served.replies.Finals().size() <= m_served.commands.size(); }

    void Answer(const std::string& verb, const std::string& argument) {
        m_nCodesAtCommand = m_served.replies.Codes().size();
        while (!m_bEnded && ClientWaits()) {
            if (m_script.Spent()) {
                m_bEnded = true;
                return;
            }
            Piece(verb, argument);
        }
    }

    void Piece(const std::string& verb, const std::string& argument) {
        const unsigned shape = m_script.Byte();
        switch (shape & 3) {
        case 0:
            if (verb == "STOR")
                Store(argument, shape);
            else if (verb == "LIST")
                List(argument, shape);
            else
                Send(reply(Expected(verb, shape), "ok", shape), shape);
            return;
        case 1: {
            const int code = static_cast<int>((m_script.Byte() << 8 | m_script.Byte()) % 1000);
            Send(reply(code, m_script.Bytes(m_script.Byte() % 32), shape), shape);
            return;
        }
        case 2:
            Send(m_script.Bytes(1 + m_script.Byte()), shape);
            return;
        default:
            m_bEnded = true;
        }
    }

    static int Expected(const std::string& verb, unsigned shape) {
        if (verb.empty())
            return 220;
        if (verb == "USER")
            return (shape & 64) ? 230 : 331;
        if (verb == "PASS")
            return 230;
        if (verb == "CWD" || verb == "DELE")
            return 250;
        if (verb == "TYPE" || verb == "PORT")
            return 200;
        if (verb == "QUIT")
            return 221;
        return 502;
    }

    void Store(const std::string& name, unsigned shape) {
        const unsigned how = m_script.Byte();
        const int finalCode = (how & 16) ? 451 : 226;
        m_lastStored = name;
        if (!(how & 4))
            Send(reply(150, "send it", shape), shape);
        int data = Connect(how & 3);
        if (how & 8)
            Send(reply(finalCode, "stored", shape), shape);
        // Only an upload the client can have begun is awaited: one with a 150.
        if (data >= 0 && PreliminarySent()) {
            ServedData& got = m_served.commands.back().data.back();
            Drain(data, got);
            if (got.endedInOrder)
                m_stored[name] = got.received;
        }
        End(data);
        if (!(how & 8))
            Send(reply(finalCode, "stored", shape), shape);
    }

    void List(const std::string& name, unsigned shape) {
        const unsigned how = m_script.Byte();
        if (!(how & 4))
            Send(reply(150, "here it comes", shape), shape);
        int data = Connect(how & 3);
        if (how & 8)
            Send(reply(226, "listed", shape), shape);
        const std::string listing = Listing(name.empty() ? m_lastStored : name);
        if (data >= 0) {
            m_served.commands.back().data.back().listing = listing;
            sendAll(data, listing.data(), listing.size());
        }
        if (how & 16)
            resetFd(data);
        else
            End(data);
        if (!(how & 8))
            Send(reply(226, "listed", shape), shape);
    }

    // Lines of a listing of name, each from a byte `line`:
    //   line & 3 == 3: bytes as they are (a byte for their count modulo 80)
    //   else an "ls -l" line (a DOS one with line & 128) whose size is what
    //   the server took of the name (0), one more (1), or two bytes' number
    //   (2); its name (line >> 2 & 3) name, the other file's, name + "x",
    //   "x" + name; its kind (line >> 4 & 3) a file, a file, a folder, a
    //   link; LF alone with line & 64.
    std::string Listing(const std::string& name) {
        std::string listing;
        for (unsigned lines = m_script.Byte() % 4; lines > 0; --lines) {
            const unsigned line = m_script.Byte();
            if ((line & 3) == 3) {
                listing += m_script.Bytes(m_script.Byte() % 80);
                continue;
            }
            const std::string other = name == facts::imageFileName ? facts::packageFileName : facts::imageFileName;
            const std::string names[] = {name, other, name + "x", "x" + name};
            std::string listed = names[line >> 2 & 3];
            const unsigned long long stored = m_stored.count(listed) ? m_stored[listed] : 0;
            const unsigned long long size = (line & 3) == 0   ? stored
                                            : (line & 3) == 1 ? stored + 1
                                                              : (m_script.Byte() << 8 | m_script.Byte());
            const unsigned kind = line >> 4 & 3;
            char text[200];
            if (line & 128)
                std::snprintf(text, sizeof text, "01-01-27  10:00AM %s %s",
                              kind == 2 ? "      <DIR>         " : std::to_string(size).c_str(), listed.c_str());
            else
                std::snprintf(text, sizeof text, "%crw-r--r--   1 root     root     %llu Jan  1 10:00 %s%s",
                              kind == 2   ? 'd'
                              : kind == 3 ? 'l'
                                          : '-',
                              size, listed.c_str(), kind == 3 ? " -> elsewhere" : "");
            listing += text;
            listing += (line & 64) ? "\n" : "\r\n";
        }
        return listing;
    }

    bool PreliminarySent() const {
        const std::vector<int>& codes = m_served.replies.Codes();
        return std::any_of(codes.begin() + static_cast<long>(std::min(m_nCodesAtCommand, codes.size())), codes.end(),
                           [](int code) { return ftpPreliminary(code); });
    }

    void Send(const std::string& bytes, unsigned shape) {
        m_served.replies.Add(bytes);
        const std::size_t first = (shape & 32) ? bytes.size() / 2 : bytes.size();
        if (!sendAll(m_control, bytes.data(), first)) {
            m_bEnded = true;
            return;
        }
        if (first < bytes.size()) {
            // The client, waiting in its poll, is woken by the first part.
            ::sched_yield();
            if (!sendAll(m_control, bytes.data() + first, bytes.size() - first))
                m_bEnded = true;
        }
    }

    bool NextCommand(std::string& line) {
        std::size_t end;
        while ((end = m_pending.find('\n')) == std::string::npos)
            if (!readable(m_control, -1) || !ReadControl())
                return false;
        line = m_pending.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_pending.erase(0, end + 1);
        return true;
    }

    // False once the client has closed or reset the connection.
    bool ReadControl() {
        char piece[4096];
        acknowledgeAtOnce(m_control);
        const ssize_t got = ::recv(m_control, piece, sizeof piece, 0);
        acknowledgeAtOnce(m_control);
        if (got <= 0) {
            m_bControlGone = true;
            return false;
        }
        m_pending.append(piece, static_cast<std::size_t>(got));
        return true;
    }

    void TakePort(const std::string& argument) {
        unsigned h[4], p[2];
        char after;
        m_bHavePort = std::sscanf(argument.c_str(), "%u,%u,%u,%u,%u,%u%c", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1],
                                  &after) == 6 &&
                      // Loopback only, whatever the client says.
                      h[0] == 127 && h[1] < 256 && h[2] < 256 && h[3] < 256 && p[0] < 256 && p[1] < 256;
        if (!m_bHavePort)
            return;
        std::memset(&m_port, 0, sizeof m_port);
        m_port.sin_family = AF_INET;
        m_port.sin_addr.s_addr = htonl(h[0] << 24 | h[1] << 16 | h[2] << 8 | h[3]);
        m_port.sin_port = htons(static_cast<unsigned short>(p[0] << 8 | p[1]));
    }

    // The data connection to the last PORT's address: variant 0 from
    // 127.0.0.1, 3 from 127.0.0.2, 2 reset at once, 1 none; -1 when none is
    // left open. One left open is recorded with the command.
    int Connect(unsigned variant) {
        if (variant == 1 || !m_bHavePort)
            return -1;
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (variant == 3) {
            sockaddr_in from;
            std::memset(&from, 0, sizeof from);
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F000002);
            ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        }
        // Loopback answers at once: refused, or connected before any accept.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&m_port), sizeof m_port) != 0) {
            closeFd(fd);
            return -1;
        }
        if (variant == 2) {
            resetFd(fd);
            return -1;
        }
        sendAtOnce(fd);
        m_served.commands.back().data.push_back({});
        return fd;
    }

    // Takes an upload to its end: the client's orderly end or reset, or the
    // control connection's end.
    void Drain(int& data, ServedData& got) {
        for (;;) {
            const int ready = readable(data, m_control);
            if (ready == 0)
                return;
            if ((ready & 2) && !ReadControl()) {
                m_bEnded = true;
                return;
            }
            if (!(ready & 1))
                continue;
            char piece[65536];
            const ssize_t n = ::recv(data, piece, sizeof piece, 0);
            if (n == 0)
                got.endedInOrder = true;
            if (n <= 0) {
                resetFd(data);
                return;
            }
            for (ssize_t i = 0; i < n; ++i)
                got.asSent = got.asSent && piece[i] == uploadByte(got.received + static_cast<unsigned long long>(i));
            got.received += static_cast<unsigned long long>(n);
        }
    }

    // The server's end of a connection: its orderly end now, the socket
    // released once the client has ended its side too (Release).
    void End(int& fd) {
        if (fd < 0)
            return;
        ::shutdown(fd, SHUT_WR);
        m_ending.push_back(fd);
        fd = -1;
    }

    // A socket whose peer has ended or will end its side at once (the client
    // has quit by now): closed with a reset once the peer's end has come, so
    // that neither side keeps the connection in TIME_WAIT, which at the
    // fuzzer's rate fills the port range and slows every connect. Nothing is
    // lost to the reset: both sides have sent all they will.
    static void Release(int fd) {
        char piece[4096];
        while (readable(fd, -1) && ::recv(fd, piece, sizeof piece, 0) > 0) {}
        resetFd(fd);
    }

    int m_control;
    bool m_bControlGone = false; // the client closed or reset it
    bool m_bQuit = false;        // QUIT has its reply
    std::vector<int> m_ending;   // ended by the server, to release
    CScript& m_script;
    ServedSession& m_served;
    bool m_bEnded = false;
    std::string m_pending; // what the client sent beyond the commands taken
    std::size_t m_nCodesAtCommand = 0;
    bool m_bHavePort = false;
    sockaddr_in m_port{};
    std::map<std::string, unsigned long long> m_stored; // what each name's last whole upload brought
    std::string m_lastStored;                           // the name last uploaded to
};

} // namespace

void CRepliesApart::Add(const std::string& bytes) {
    for (const char c : bytes) {
        if (c != '\n') {
            if (m_line.size() <= CFtpLineBuffer::longestLine)
                m_line += c;
            continue;
        }
        Line(m_line);
        m_line.clear();
    }
}

void CRepliesApart::Line(std::string line) {
    if (line.size() > CFtpLineBuffer::longestLine)
        line.resize(CFtpLineBuffer::longestLine);
    else if (!line.empty() && line.back() == '\r')
        line.pop_back();
    int code = -1;
    if (line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        code = std::atoi(line.substr(0, 3).c_str());
    const char after = line.size() > 3 ? line[3] : ' ';
    int whole = -1;
    if (m_nOpen >= 0) {
        if (code == m_nOpen && after == ' ') {
            whole = m_nOpen;
            m_nOpen = -1;
        }
    } else if (code < 100 || (after != ' ' && after != '-')) {
        whole = 0;
    } else if (after == '-') {
        m_nOpen = code;
    } else {
        whole = code;
    }
    if (whole < 0)
        return;
    m_codes.push_back(whole);
    if (!ftpPreliminary(whole))
        m_finals.push_back(whole);
}

CScriptedFtpServer::CScriptedFtpServer() : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_port(0) {
    sockaddr_in at;
    std::memset(&at, 0, sizeof at);
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        std::perror("scripted FTP server: listening on 127.0.0.1");
        std::abort();
    }
    m_port = ntohs(at.sin_port);
}

CScriptedFtpServer::~CScriptedFtpServer() { ::close(m_listener); }

ServedSession CScriptedFtpServer::Serve(const std::uint8_t* script, std::size_t size) {
    ServedSession served;
    if (!readable(m_listener, -1))
        return served;
    const int control = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (control < 0)
        return served;
    sendAtOnce(control);
    acknowledgeAtOnce(control);
    CScript reading(script, size);
    CSession session(control, reading, served);
    session.Run();
    return served;
}
