// The link's sockets on Windows Sockets 1.1 (wsock32.dll), as every 32-bit
// Windows has them: non-blocking sockets and select.
#include "pc/link/LinkSockets.h"
#include "pc/link/windows/WinsockAddress.h"

#include <windows.h>
#include <winsock.h>

#include <cstdio>
#include <cstring>

const int socketErrorTimedOut = WSAETIMEDOUT;
const int socketErrorRefused = WSAECONNREFUSED;
const int socketErrorWouldBlock = WSAEWOULDBLOCK;

namespace {

struct NamedError {
    DWORD code;
    const char* name;
};

// Winsock's reasons and the file system's, which share one number space, by
// the names their headers give them.
const NamedError namedErrors[] = {
    {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
    {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
    {ERROR_NO_MORE_FILES, "ERROR_NO_MORE_FILES"},
    {ERROR_WRITE_FAULT, "ERROR_WRITE_FAULT"},
    {ERROR_READ_FAULT, "ERROR_READ_FAULT"},
    {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
    {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
    {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF"},
    {ERROR_DISK_FULL, "ERROR_DISK_FULL"},
    {ERROR_TIMEOUT, "ERROR_TIMEOUT"},
    {WSAEINTR, "WSAEINTR"},
    {WSAEBADF, "WSAEBADF"},
    {WSAEACCES, "WSAEACCES"},
    {WSAEFAULT, "WSAEFAULT"},
    {WSAEINVAL, "WSAEINVAL"},
    {WSAEMFILE, "WSAEMFILE"},
    {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
    {WSAEINPROGRESS, "WSAEINPROGRESS"},
    {WSAEALREADY, "WSAEALREADY"},
    {WSAENOTSOCK, "WSAENOTSOCK"},
    {WSAEADDRINUSE, "WSAEADDRINUSE"},
    {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {WSAENETDOWN, "WSAENETDOWN"},
    {WSAENETUNREACH, "WSAENETUNREACH"},
    {WSAENETRESET, "WSAENETRESET"},
    {WSAECONNABORTED, "WSAECONNABORTED"},
    {WSAECONNRESET, "WSAECONNRESET"},
    {WSAENOBUFS, "WSAENOBUFS"},
    {WSAENOTCONN, "WSAENOTCONN"},
    {WSAESHUTDOWN, "WSAESHUTDOWN"},
    {WSAETIMEDOUT, "WSAETIMEDOUT"},
    {WSAECONNREFUSED, "WSAECONNREFUSED"},
    {WSAEHOSTDOWN, "WSAEHOSTDOWN"},
    {WSAEHOSTUNREACH, "WSAEHOSTUNREACH"},
    {WSANOTINITIALISED, "WSANOTINITIALISED"},
};

SOCKET native(LinkSocket s) { return static_cast<SOCKET>(s); }

LinkAddress linkAddress(const sockaddr_in& from) {
    LinkAddress address;
    std::memcpy(address.bytes, &from.sin_addr, 4);
    address.port = ntohs(from.sin_port);
    return address;
}

timeval waitTime(std::uint32_t ms) {
    timeval wait;
    wait.tv_sec = static_cast<long>(ms / 1000);
    wait.tv_usec = static_cast<long>(ms % 1000 * 1000);
    return wait;
}

bool failed(int* error) {
    *error = WSAGetLastError();
    return false;
}

// A non-blocking connect, then select until it is through, refused or out of
// time: Windows reports a refusal among the failed sockets.
bool connectSocket(SOCKET s, const sockaddr_in& to, std::uint32_t limitMs, int* error) {
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0)
        return failed(error);
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return failed(error);
    fd_set writable;
    fd_set refused;
    FD_ZERO(&writable);
    FD_ZERO(&refused);
    FD_SET(s, &writable);
    FD_SET(s, &refused);
    timeval wait = waitTime(limitMs);
    const int ready = select(0, nullptr, &writable, &refused, &wait);
    if (ready <= 0) {
        *error = ready == 0 ? WSAETIMEDOUT : WSAGetLastError();
        return false;
    }
    int reason = 0;
    int length = sizeof reason;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&reason), &length) != 0)
        return failed(error);
    if (reason != 0 || !FD_ISSET(s, &writable) || FD_ISSET(s, &refused)) {
        *error = reason != 0 ? reason : WSAECONNREFUSED;
        return false;
    }
    return true;
}

} // namespace

sockaddr_in socketAddress(const LinkAddress& address) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(address.port);
    std::memcpy(&to.sin_addr, address.bytes, 4);
    return to;
}

std::string systemErrorText(int error) {
    const char* name = "error";
    for (const NamedError& known : namedErrors)
        if (known.code == static_cast<DWORD>(error))
            name = known.name;
    char text[64];
    std::snprintf(text, sizeof text, "%s (%lu)", name, static_cast<unsigned long>(static_cast<DWORD>(error)));
    return text;
}

LinkSocket connectWithin(const LinkAddress& to, std::uint32_t limitMs, int* error) {
    *error = 0;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        *error = WSAGetLastError();
        return noSocket;
    }
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        *error = WSAGetLastError();
    else
        connectSocket(s, socketAddress(to), limitMs, error);
    if (*error != 0) {
        closesocket(s);
        return noSocket;
    }
    return static_cast<LinkSocket>(s);
}

bool setSocketBlocking(LinkSocket s, bool blocking, int* error) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(native(s), FIONBIO, &nonBlocking) == 0 || failed(error);
}

long sendSome(LinkSocket s, const char* data, std::size_t size, int* error) {
    const int n = send(native(s), data, static_cast<int>(size), 0);
    if (n > 0)
        return n;
    *error = n == 0 ? WSAECONNRESET : WSAGetLastError();
    return *error == WSAEWOULDBLOCK ? socketWouldWait : socketFailed;
}

long receiveSome(LinkSocket s, char* data, std::size_t size, int* error) {
    const int n = recv(native(s), data, static_cast<int>(size), 0);
    if (n >= 0)
        return n;
    *error = WSAGetLastError();
    return *error == WSAEWOULDBLOCK ? socketWouldWait : socketFailed;
}

int waitForSockets(SocketWait* waits, std::size_t count, std::uint32_t ms, int* error) {
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    for (std::size_t i = 0; i < count; ++i) {
        waits[i].readable = waits[i].writable = false;
        if (waits[i].socket == noSocket)
            continue;
        if (waits[i].forRead)
            FD_SET(native(waits[i].socket), &readable);
        if (waits[i].forWrite)
            FD_SET(native(waits[i].socket), &writable);
    }
    timeval wait = waitTime(ms);
    const int ready = select(0, &readable, &writable, nullptr, &wait);
    if (ready == SOCKET_ERROR) {
        *error = WSAGetLastError();
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (waits[i].socket == noSocket)
            continue;
        waits[i].readable = waits[i].forRead && FD_ISSET(native(waits[i].socket), &readable);
        waits[i].writable = waits[i].forWrite && FD_ISSET(native(waits[i].socket), &writable);
    }
    return ready;
}

LinkSocket listenAt(const LinkAddress& at, LinkAddress* listening, int* error) {
    sockaddr_in local = socketAddress(at);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    u_long nonBlocking = 1;
    int length = sizeof local;
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        listen(s, 1) != 0 || ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        *error = WSAGetLastError();
        if (s != INVALID_SOCKET)
            closesocket(s);
        return noSocket;
    }
    *listening = linkAddress(local);
    return static_cast<LinkSocket>(s);
}

LinkSocket listenBeside(LinkSocket beside, LinkAddress* listening, int* error) {
    LinkAddress here;
    if (!localAddress(beside, &here, error))
        return noSocket;
    here.port = 0;
    return listenAt(here, listening, error);
}

LinkSocket acceptConnection(LinkSocket listener, LinkAddress* from, int* error) {
    sockaddr_in peer;
    int length = sizeof peer;
    SOCKET s = accept(native(listener), reinterpret_cast<sockaddr*>(&peer), &length);
    if (s == INVALID_SOCKET) {
        *error = WSAGetLastError();
        return noSocket;
    }
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        *error = WSAGetLastError();
        closesocket(s);
        return noSocket;
    }
    *from = linkAddress(peer);
    return static_cast<LinkSocket>(s);
}

bool localAddress(LinkSocket s, LinkAddress* address, int* error) {
    sockaddr_in local;
    int length = sizeof local;
    if (getsockname(native(s), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return failed(error);
    *address = linkAddress(local);
    return true;
}

bool setSendQueue(LinkSocket s, int bytes) {
    return setsockopt(native(s), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes) == 0;
}

bool shutdownSending(LinkSocket s, int* error) { return shutdown(native(s), 1) == 0 || failed(error); }

void closeSocket(LinkSocket s) {
    if (s != noSocket)
        closesocket(native(s));
}

void resetSocket(LinkSocket s) {
    if (s == noSocket)
        return;
    linger abort;
    abort.l_onoff = 1;
    abort.l_linger = 0;
    setsockopt(native(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    closesocket(native(s));
}
