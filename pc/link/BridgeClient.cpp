#include "BridgeClient.h"

#include "BridgeProtocol.h"
#include "BridgeSettings.h"
#include "DeviceLink.h"
#include "SystemFacts.h"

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
        if (c == '\n') {
            end = LINE_FEED;
            break;
        }
        line += c;
    }
    if (pEnd)
        *pEnd = end;
    return line;
}

void SendString(SOCKET s, std::string text) { send(s, text.data(), static_cast<int>(text.size()), 0); }

BOOL CDeviceLink::SendBridgeCommand(std::string channel, std::string message, std::string argument) {
    EscapeArgument(argument);
    const std::string command = bridgeCommandLine(channel, message, argument);

    SOCKET s = OpenBridgeSocket();
    if (s == INVALID_SOCKET)
        return FALSE;

    // One line read after each write; only the answer to the command counts, so
    // a refused login does not end the exchange. A line that runs out of time
    // does: waiting on would only multiply the limit. Each line gets what is
    // left of the whole exchange's time, at most a line's limit.
    const DWORD start = GetTickCount();
    auto lineLimit = [&]() -> DWORD {
        DWORD spent = GetTickCount() - start;
        DWORD left = spent < m_dwExchangeLimitMs ? m_dwExchangeLimitMs - spent : 0;
        return left < m_dwLineLimitMs ? left : m_dwLineLimitMs;
    };
    const std::string writes[] = {bridgeUserLine(), bridgePasswordLine(bridgePassword()), command};
    LineEnd end;
    std::string line = ReadLine(s, lineLimit(), &end);
    for (const std::string& write : writes) {
        if (end == LINE_TIMED_OUT)
            break;
        SendString(s, write);
        line = ReadLine(s, lineLimit(), &end);
    }
    closesocket(s);
    return end != LINE_TIMED_OUT && isCommandOkay(line) ? TRUE : FALSE;
}

BOOL CDeviceLink::InstallAndStart() {
    // The package lies where the transfer put it; each command has its own
    // connection. A failed install starts nothing: an updater left from an
    // earlier run would otherwise flash while the owner is told it failed.
    if (!SendBridgeCommand("QPE/Package", "installPackage(QString)", facts::remotePackagePath))
        return FALSE;
    return SendBridgeCommand("QPE/System", "execute(QString)", facts::programName);
}
