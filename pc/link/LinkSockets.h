// The device link's TCP sockets, the same calls on every platform: a connect
// within a limit, sends and receives that never block, one wait for a few
// sockets at once, a listener for an active-mode data connection, and the
// system's error numbers with their names. Windows Sockets 1.1 on Windows
// (pc/link/windows/), POSIX sockets elsewhere (pc/link/posix/); nothing here
// includes a system header, so the code above it is one source for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A socket of the platform's own kind (Winsock's SOCKET, a file descriptor).
typedef std::uintptr_t LinkSocket;
const LinkSocket noSocket = ~static_cast<LinkSocket>(0);

// An IPv4 address and port: the four bytes in network order, most
// significant first, and the port as a number.
struct LinkAddress {
    unsigned char bytes[4];
    unsigned short port;
};

// The system's error numbers that the link tells apart. On Windows these are
// Winsock's (10060, 10061, 10035), elsewhere errno's.
extern const int socketErrorTimedOut;
extern const int socketErrorRefused;
extern const int socketErrorWouldBlock;

// "WSAECONNREFUSED (10061)", "ECONNREFUSED (111)", "ERROR_FILE_NOT_FOUND (2)":
// a system error number with its name, for a person reading the log.
std::string systemErrorText(int error);

// A TCP connection to `to` from any local address and a port the system
// picks, or noSocket when the socket cannot be made or bound, the connect is
// refused or fails, nothing answers within limitMs, or a stop is taken
// meanwhile (LinkStop.h). *error is then the system's reason
// (socketErrorTimedOut when the time ran out), 0 when connected. The socket is
// left non-blocking.
LinkSocket connectWithin(const LinkAddress& to, std::uint32_t limitMs, int* error);

// Switches a socket between blocking and non-blocking calls.
bool setSocketBlocking(LinkSocket s, bool blocking, int* error);

// Results of sendSome and receiveSome besides a count of bytes.
const long socketFailed = -1;    // *error says why
const long socketWouldWait = -2; // nothing can move now: wait first

// Hands the system what it takes now of data: the count taken (at least 1),
// socketWouldWait or socketFailed.
long sendSome(LinkSocket s, const char* data, std::size_t size, int* error);

// What has arrived, at most size bytes: the count (at least 1), 0 when the
// peer has closed its side, socketWouldWait or socketFailed.
long receiveSome(LinkSocket s, char* data, std::size_t size, int* error);

// One socket of a wait: what to wait for, and what came.
struct SocketWait {
    LinkSocket socket;
    bool forRead;
    bool forWrite;
    bool readable; // also set when the peer has closed or the socket failed
    bool writable;
};

// Waits at most ms for any of the count sockets (noSocket entries are left
// out): the number that are ready, 0 when the time passed or a stop was asked
// for (LinkStop.h: the caller looks), -1 when the wait itself failed (*error
// then says why).
int waitForSockets(SocketWait* waits, std::size_t count, std::uint32_t ms, int* error);

// A non-blocking listener at `at` (port 0: one the system picks), with room
// for one waiting connection; *listening receives its address.
LinkSocket listenAt(const LinkAddress& at, LinkAddress* listening, int* error);

// A listener on this side's address of the connected socket `beside` (where
// the peer reaches us), on a port the system picks, non-blocking; *listening
// receives its address. noSocket on failure.
LinkSocket listenBeside(LinkSocket beside, LinkAddress* listening, int* error);

// A connection waiting on the listener, made non-blocking, with the peer's
// address in *from; noSocket when none is waiting (*error socketErrorWouldBlock)
// or the accept failed.
LinkSocket acceptConnection(LinkSocket listener, LinkAddress* from, int* error);

// This side's address of a socket.
bool localAddress(LinkSocket s, LinkAddress* address, int* error);

// The most the system queues for sending on s, in bytes.
bool setSendQueue(LinkSocket s, int bytes);

// The orderly end of what this side sends; the peer reads the end of data.
bool shutdownSending(LinkSocket s, int* error);

// Closes s (noSocket: nothing). closeSocket lets the system deliver what is
// queued; resetSocket drops it and resets the connection, so the peer cannot
// take a cut-short upload for a whole one.
void closeSocket(LinkSocket s);
void resetSocket(LinkSocket s);
