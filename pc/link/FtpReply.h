// Reading the FTP server's replies off the control connection: bytes in, whole
// lines out, and when a reply has ended, its code. Plain functions over bytes,
// apart from any socket.
#pragma once

#include <cstddef>
#include <string>

#include "cmake/SystemFacts.h"

// Splits the control connection's bytes into lines, each without its line
// end (LF, with or without CR). A line longer than longestLine keeps only its
// start: a server cannot make the client hold more than that.
class CFtpLineBuffer {
public:
    static constexpr size_t longestLine = facts::ftpLongestReplyLine;

    CFtpLineBuffer();
    void Add(const char* data, size_t size);
    // The next whole line, if one has arrived; cut tells whether it was longer
    // than longestLine, so that what it kept is not all of it.
    bool TakeLine(std::string& line, bool& cut);
    bool TakeLine(std::string& line) {
        bool cut = false;
        return TakeLine(line, cut);
    }

private:
    std::string m_pending; // bytes after the last line taken
    std::string m_line;    // the line being read, capped
    size_t m_nAt;
    bool m_bCut;
};

// One reply, line by line, as RFC 959 has it: "ddd text" alone, or "ddd-text",
// any lines, and "ddd text" with the same code last.
class CFtpReply {
public:
    CFtpReply();
    // Takes the reply's next line; true when it was the last one. A first line
    // that does not start with a code ends the reply as code 0, which no
    // caller takes for success.
    bool AddLine(const std::string& line);
    int Code() const { return m_nCode; }
    void Clear();

private:
    int m_nCode;
    bool m_bMultiLine;
};

// 1xx: more is to come; 2xx: done; 3xx: the next command is due; 4xx, 5xx: refused.
inline bool ftpPreliminary(int code) { return code >= 100 && code < 200; }
inline bool ftpCompleted(int code) { return code >= 200 && code < 300; }
inline bool ftpIntermediate(int code) { return code >= 300 && code < 400; }
