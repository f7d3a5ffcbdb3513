// The FTP client's reply reading (line buffer and reply assembly) over any
// bytes a server may send. The codes of the whole replies must not depend on
// how the bytes are cut into reads, and must be what a reading written apart
// here finds in the bytes as a whole. Built natively: the reading needs no
// Windows header.
//
// Input: two bytes that choose how the bytes are cut, then what the server sends.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/link/FtpReply.h"

namespace {

// The codes of the replies in bytes, fed in pieces whose sizes come from seed
// (0: one piece; 1: a byte at a time; else pieces of 1 to 64 bytes).
std::vector<int> codesInPieces(const std::string& bytes, unsigned seed) {
    CFtpLineBuffer lines;
    CFtpReply reply;
    std::vector<int> codes;
    unsigned state = seed;
    for (size_t at = 0; at < bytes.size();) {
        size_t piece = bytes.size() - at;
        if (seed == 1) {
            piece = 1;
        } else if (seed > 1) {
            state = state * 1103515245u + 12345u;
            piece = std::min<size_t>(piece, 1 + (state >> 16) % 64);
        }
        lines.Add(bytes.data() + at, piece);
        at += piece;
        std::string line;
        while (lines.TakeLine(line))
            if (reply.AddLine(line)) {
                codes.push_back(reply.Code());
                reply.Clear();
            }
    }
    return codes;
}

int codeOf(const std::string& line, char& after) {
    if (line.size() < 3)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9')
            return -1;
    after = line.size() > 3 ? line[3] : ' ';
    return std::stoi(line.substr(0, 3));
}

// RFC 959 read from the whole bytes at once: lines end at LF, a CR before it
// dropped, each kept to the line limit; a reply is "ddd text", or "ddd-"
// through a line "ddd text" of the same code; a first line without a code is
// a reply of code 0.
std::vector<int> codesApart(const std::string& bytes) {
    std::vector<int> codes;
    int open = -1;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = bytes.substr(start, end - start);
        if (line.size() > CFtpLineBuffer::longestLine)
            line.resize(CFtpLineBuffer::longestLine);
        else if (!line.empty() && line.back() == '\r')
            line.pop_back();
        char after = ' ';
        const int code = codeOf(line, after);
        if (open >= 0) {
            if (code == open && after == ' ') {
                codes.push_back(open);
                open = -1;
            }
        } else if (code < 100 || (after != ' ' && after != '-')) {
            codes.push_back(0);
        } else if (after == '-') {
            open = code;
        } else {
            codes.push_back(code);
        }
    }
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const unsigned seed = data[0] | data[1] << 8;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::vector<int> whole = codesInPieces(bytes, 0);
    if (codesInPieces(bytes, 1) != whole || codesInPieces(bytes, seed | 2) != whole || codesApart(bytes) != whole)
        std::abort();
    return 0;
}
