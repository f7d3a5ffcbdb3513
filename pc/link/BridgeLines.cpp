#include "pc/link/BridgeLines.h"

#include "pc/link/AttemptLog.h"
#include "pc/link/BridgeProtocol.h"
#include "pc/link/LinkLogText.h"

// What came back, and how its read ended, for the attempt log; never the
// password, even where the bridge repeats it.
static void logLineRead(const std::string& read, LineEnd end, DWORD limitMs, const std::string& password) {
    const std::string line = withoutSecret(read, password);
    if (end == LINE_FEED)
        attemptLog("bridge < %s", printableLine(line).c_str());
    else if (end == LINE_CLOSED)
        attemptLog("bridge: connection closed by the handheld%s%s",
                   line.empty() ? "" : " after: ", printableLine(line).c_str());
    else
        attemptLog("bridge: no line from the handheld within %s%s%s", secondsText(limitMs).c_str(),
                   line.empty() ? "" : " after: ", printableLine(line).c_str());
}

std::string ReadLine(SOCKET s, DWORD limitMs, LineEnd* pEnd) {
    LineEnd end = LINE_CLOSED;
    std::string line;
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        if (spent >= limitMs) {
            end = LINE_TIMED_OUT;
            break;
        }
        DWORD left = limitMs - spent;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait;
        wait.tv_sec = static_cast<long>(left / 1000);
        wait.tv_usec = static_cast<long>(left % 1000 * 1000);
        int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == 0) {
            end = LINE_TIMED_OUT;
            break;
        }
        char c;
        if (ready < 0 || recv(s, &c, 1, 0) != 1)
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

void SendString(SOCKET s, std::string text) { send(s, text.data(), static_cast<int>(text.size()), 0); }

bool exchangeBridgeCommand(
    SOCKET s, const std::string& commandLine, const std::string& password, DWORD lineLimitMs, DWORD exchangeLimitMs) {
    // One line read after each write; only the answer to the command counts, so
    // a refused login does not end the exchange. A line that runs out of time
    // does: waiting on would only multiply the limit. Each line gets what is
    // left of the whole exchange's time, at most a line's limit.
    const DWORD start = GetTickCount();
    auto lineLimit = [&]() -> DWORD {
        DWORD spent = GetTickCount() - start;
        DWORD left = spent < exchangeLimitMs ? exchangeLimitMs - spent : 0;
        return left < lineLimitMs ? left : lineLimitMs;
    };
    const std::string writes[] = {bridgeUserLine(), bridgePasswordLine(password), commandLine};
    BridgeReplies replies;
    // The replies go on after each of the first three lines only: one write each.
    for (const std::string* write = writes;; ++write) {
        LineEnd end;
        const DWORD limit = lineLimit();
        std::string line = ReadLine(s, limit, &end);
        logLineRead(line, end, limit, password);
        if (!replies.take(line, end))
            break;
        SendString(s, *write);
        attemptLog("bridge > %s", bridgeLineForLog(*write).c_str());
    }
    return replies.commandOkay();
}
