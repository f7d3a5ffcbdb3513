// The bridge client's reading of one command's replies over any bytes the
// bridge may send, read one byte at a time as the client reads them. Built
// natively: the reading and judging need no Windows header.
//
// Input: one byte saying how the bytes end (even: the bridge closes; odd: the
// time runs out), then the bytes the bridge sends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/link/BridgeProtocol.h"
#include "pc/link/BridgeReplies.h"

namespace {

struct Stream {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    LineEnd last; // how the bytes end
};

// As the client's ReadLine: byte by byte until a line feed, or the end.
std::string readLine(Stream& stream, LineEnd& end) {
    std::string line;
    while (stream.at < stream.size)
        if (takeLineByte(line, static_cast<char>(stream.data[stream.at++]))) {
            end = LINE_FEED;
            return line;
        }
    end = stream.last;
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    Stream stream{data + 1, size - 1, 0, data[0] % 2 ? LINE_TIMED_OUT : LINE_CLOSED};

    // The exchange as the client runs it: a line read, then a write, three times, then the reply to the command.
    BridgeReplies replies;
    int writes = 0;
    int reads = 0;
    for (;;) {
        LineEnd end;
        std::string line = readLine(stream, end);
        ++reads;
        if (!replies.take(line, end))
            break;
        ++writes;
    }

    // The same told from the bytes: the lines they hold, and what is left after the last line feed.
    std::vector<std::string> lines;
    std::string rest;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(rest);
            rest.clear();
        } else {
            rest += static_cast<char>(data[i]);
        }
    }
    const bool timedOut = stream.last == LINE_TIMED_OUT && lines.size() < 4;
    std::string reply;
    if (lines.size() >= 4)
        reply = lines[3];
    else if (lines.size() == 3)
        reply = rest; // the close ends the reply line; after it every read is empty
    const bool okay = !timedOut && reply == bridgeCommandOkay;
    const int expectedReads = timedOut ? static_cast<int>(lines.size()) + 1 : 4;

    if (replies.commandOkay() != okay || reads != expectedReads || writes != expectedReads - 1 || writes > 3)
        std::abort();
    return 0;
}
