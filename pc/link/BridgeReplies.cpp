#include "pc/link/BridgeReplies.h"

#include "pc/link/BridgeProtocol.h"
#include "cmake/SystemFacts.h"

namespace {
// The greeting and the replies to the user, password and command lines.
const int exchangeLines = 4;
} // namespace

bool takeLineByte(std::string& line, char byte) {
    if (byte == '\n')
        return true;
    if (line.size() < facts::bridgeLongestLine)
        line += byte;
    return false;
}

bool BridgeReplies::take(const std::string& line, LineEnd end) {
    if (m_nLines >= exchangeLines || m_bTimedOut)
        return false;
    ++m_nLines;
    // Waiting on after a line ran out of time would only multiply the limit.
    m_bTimedOut = end == LINE_TIMED_OUT || end == LINE_STOPPED;
    m_bOkay = !m_bTimedOut && m_nLines == exchangeLines && isCommandOkay(line);
    return !m_bTimedOut && m_nLines < exchangeLines;
}

bool BridgeReplies::commandOkay() const { return m_bOkay; }
