#include "pc/link/BridgeLines.h"

#include "pc/link/BridgeProtocol.h"
#include "pc/link/LinkClock.h"
#include "pc/link/AttemptLog.h"
#include "pc/link/LinkLogText.h"
#include "pc/link/LinkStop.h"

static std::string withoutLineFeed(const std::string& line) {
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

// What came back, and how its read ended, for the attempt log; never the
// password, even where the bridge repeats it.
static void logLineRead(const std::string& read, LineEnd end, std::uint32_t limitMs, const std::string& password) {
    const std::string line = withoutSecret(read, password);
    if (end == LINE_FEED)
        attemptLog("bridge < %s", printableLine(line).c_str());
    else if (end == LINE_STOPPED)
        attemptLog("bridge: stopped by the owner%s%s", line.empty() ? "" : " after: ", printableLine(line).c_str());
    else if (end == LINE_CLOSED)
        attemptLog("bridge: connection closed by the handheld%s%s",
                   line.empty() ? "" : " after: ", printableLine(line).c_str());
    else
        attemptLog("bridge: no line from the handheld within %s%s%s", secondsText(limitMs).c_str(),
                   line.empty() ? "" : " after: ", printableLine(line).c_str());
}

std::string ReadLine(LinkSocket s, std::uint32_t limitMs, LineEnd* pEnd) {
    LineEnd end = LINE_CLOSED;
    std::string line;
    const CDeadline deadline(limitMs);
    for (;;) {
        const std::uint32_t left = deadline.Left();
        if (left == 0) {
            end = LINE_TIMED_OUT;
            break;
        }
        SocketWait wait = {s, true, false, false, false};
        int error = 0;
        const int ready = waitForSockets(&wait, 1, left, &error);
        if (takeLinkStop()) {
            end = LINE_STOPPED;
            break;
        }
        if (ready == 0)
            continue;
        char c;
        if (ready < 0 || receiveSome(s, &c, 1, &error) != 1)
            break;
        if (takeLineByte(line, c)) {
            end = LINE_FEED;
            break;
        }
    }
    if (pEnd)
        *pEnd = end;
    return line;
}

void SendString(LinkSocket s, std::string text) {
    int error = 0;
    sendSome(s, text.data(), text.size(), &error);
}

bool exchangeBridgeCommand(LinkSocket s,
                           const std::string& commandLine,
                           const std::string& password,
                           std::uint32_t lineLimitMs,
                           std::uint32_t exchangeLimitMs) {
    // One line read after each write; only the reply to the command counts, so
    // a refused login does not end the exchange. A line that runs out of time
    // does: waiting on would only multiply the limit. Each line gets what is
    // left of the whole exchange's time, at most a line's limit.
    const CDeadline exchange(exchangeLimitMs);
    const std::string writes[] = {bridgeUserLine(), bridgePasswordLine(password), commandLine};
    BridgeReplies replies;
    // The replies go on after each of the first three lines only: one write each.
    for (const std::string* write = writes;; ++write) {
        LineEnd end;
        const std::uint32_t limit = exchange.LeftAtMost(lineLimitMs);
        std::string line = ReadLine(s, limit, &end);
        logLineRead(line, end, limit, password);
        if (!replies.take(line, end))
            break;
        SendString(s, *write);
        attemptLog("bridge > %s", sentLineForLog(withoutLineFeed(*write)).c_str());
    }
    return replies.commandOkay();
}
