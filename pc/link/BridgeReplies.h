// What the command bridge sends back during one command's exchange, judged
// apart from the socket: how a line is put together from the bytes received,
// and which lines decide the command. Plain code, no Windows header, so that
// it is tested and fuzzed natively.
#pragma once

#include <string>

// How a line read ended.
enum LineEnd {
    LINE_FEED,      // the line feed came
    LINE_CLOSED,    // the peer closed the connection, or a receive failed
    LINE_TIMED_OUT, // the time for it ran out first
    LINE_STOPPED    // the owner asked to stop meanwhile
};

// Adds one received byte to line; true when it was the line feed that ends
// the line (and is not part of it). A carriage return is part of the line.
// A line holds at most facts::bridgeLongestLine bytes: what comes beyond is
// dropped, so a bridge that sends without end costs no memory.
bool takeLineByte(std::string& line, char byte);

// The lines of one exchange in the order they come: the greeting, then one
// after each of the three writes (user, password, command). Only the last
// decides, and it must be exactly the bridge's okay; a line that ran out of
// time, or was stopped, ends the exchange there, failed.
class BridgeReplies {
public:
    // Takes the line just read and how it ended; true when the exchange goes
    // on with its next write, false when it is over.
    bool take(const std::string& line, LineEnd end);
    // True once the reply to the command line was exactly the okay and no
    // line ran out of time.
    bool commandOkay() const;

private:
    int m_nLines = 0;
    bool m_bTimedOut = false;
    bool m_bOkay = false;
};
