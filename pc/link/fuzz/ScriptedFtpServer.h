// The server side of the FTP session fuzzer: a server on real loopback
// sockets that answers each command the client sends as its script (fuzzed
// bytes) says, opens the active-mode data connections itself to the PORT
// address, takes uploads and sends listings, and closes everything once the
// script runs out, so no session waits for a client's deadline unless its
// script asked for that. It records what it received and sent, for the
// fuzzer to judge the client's verdicts by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of every upload, by position, as the fuzzer sends them.
inline char uploadByte(unsigned long long at) { return static_cast<char>('a' + at % 23); }

// The code of each whole reply in bytes sent on a control connection, read
// apart from the client's own reading (RFC 959: lines end at LF, a CR before
// it dropped, each cut at the line limit; "ddd text", or "ddd-" up to a line
// "ddd text" of the same code; a first line without a code is a reply of
// code 0), fed as the bytes go out.
class CRepliesApart {
public:
    void Add(const std::string& bytes);
    // Codes of the whole replies so far, and of those not preliminary (1xx).
    const std::vector<int>& Codes() const { return m_codes; }
    const std::vector<int>& Finals() const { return m_finals; }

private:
    void Line(std::string line);

    std::string m_line;
    int m_nOpen = -1; // the code of a multi-line reply under way
    std::vector<int> m_codes;
    std::vector<int> m_finals;
};

// One data connection the server opened.
struct ServedData {
    unsigned long long received = 0; // bytes taken (an upload)
    bool endedInOrder = false;       // by the client's orderly end, not a reset
    bool asSent = true;              // every byte was uploadByte of its place
    std::string listing;             // bytes sent (a listing)
};

// One command received, without its line end, and its data connections.
struct ServedCommand {
    std::string line;
    std::vector<ServedData> data;
};

struct ServedSession {
    std::vector<ServedCommand> commands;
    CRepliesApart replies; // of every byte sent on the control connection
};

class CScriptedFtpServer {
public:
    // Listens on 127.0.0.1, on a port the system picks.
    CScriptedFtpServer();
    ~CScriptedFtpServer();
    CScriptedFtpServer(const CScriptedFtpServer&) = delete;
    CScriptedFtpServer& operator=(const CScriptedFtpServer&) = delete;

    unsigned short Port() const { return m_port; }

    // One session: takes the next connection and serves it as script says
    // until the script or the client ends it, then closes all it opened.
    ServedSession Serve(const std::uint8_t* script, std::size_t size);

private:
    int m_listener;
    unsigned short m_port;
};
