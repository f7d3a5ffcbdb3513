// The link's sockets on POSIX: non-blocking descriptors and poll.
#include "pc/link/LinkSockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/link/LinkClock.h"
#include "pc/link/LinkStop.h"
#include "pc/link/posix/LinkStopWake.h"

const int socketErrorTimedOut = ETIMEDOUT;
const int socketErrorRefused = ECONNREFUSED;
const int socketErrorWouldBlock = EWOULDBLOCK;

namespace {

struct NamedError {
    int code;
    const char* name;
};

// The reasons a connect, send, receive or file call gives on Linux and the
// BSDs, by the names their headers give them.
const NamedError namedErrors[] = {
    {ENOENT, "ENOENT"},
    {EACCES, "EACCES"},
    {EPERM, "EPERM"},
    {EINTR, "EINTR"},
    {EBADF, "EBADF"},
    {EINVAL, "EINVAL"},
    {EMFILE, "EMFILE"},
    {ENFILE, "ENFILE"},
    {ENOMEM, "ENOMEM"},
    {ENOSPC, "ENOSPC"},
    {EIO, "EIO"},
    {EISDIR, "EISDIR"},
    {EPIPE, "EPIPE"},
    {EWOULDBLOCK, "EWOULDBLOCK"},
    {EINPROGRESS, "EINPROGRESS"},
    {EALREADY, "EALREADY"},
    {ENOTSOCK, "ENOTSOCK"},
    {EADDRINUSE, "EADDRINUSE"},
    {EADDRNOTAVAIL, "EADDRNOTAVAIL"},
    {ENETDOWN, "ENETDOWN"},
    {ENETUNREACH, "ENETUNREACH"},
    {ENETRESET, "ENETRESET"},
    {ECONNABORTED, "ECONNABORTED"},
    {ECONNRESET, "ECONNRESET"},
    {ENOBUFS, "ENOBUFS"},
    {ENOTCONN, "ENOTCONN"},
    {ESHUTDOWN, "ESHUTDOWN"},
    {ETIMEDOUT, "ETIMEDOUT"},
    {ECONNREFUSED, "ECONNREFUSED"},
    {EHOSTDOWN, "EHOSTDOWN"},
    {EHOSTUNREACH, "EHOSTUNREACH"},
};

int native(LinkSocket s) { return static_cast<int>(s); }

// The port is turned to network byte order, while the four address bytes already stand in that
// order and are copied as they are.
sockaddr_in socketAddress(const LinkAddress& address) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(address.port);
    std::memcpy(&to.sin_addr, address.bytes, 4);
    return to;
}

LinkAddress linkAddress(const sockaddr_in& from) {
    LinkAddress address;
    std::memcpy(address.bytes, &from.sin_addr, 4);
    address.port = ntohs(from.sin_port);
    return address;
}

// Call it straight after the call that failed, before anything else can change errno. It returns
// false so that a caller can report and leave in one statement.
bool failed(int* error) {
    *error = errno;
    return false;
}

// Reads the flags first so that only O_NONBLOCK changes and the others stay as they were.
bool makeNonBlocking(int fd, bool nonBlocking) {
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

// A TCP socket that is not handed to programs this one starts.
int newSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// poll's wait on fds and the stop's wake-up, counted down across an
// interruption by a signal; a stop's wake-up is emptied and not counted, so
// 0 with nothing ready may also mean the caller is to look for a stop.
int pollWithin(pollfd* fds, std::size_t count, std::uint32_t ms) {
    // The stop's descriptor goes last in a copy, so the caller's entries keep their places and its
    // array needs no spare room.
    std::vector<pollfd> all(fds, fds + count);
    all.push_back(pollfd{linkStopWakeDescriptor(), POLLIN, 0});
    const CDeadline deadline(ms);
    for (;;) {
        // Taken anew in each round, so a signal that interrupts poll doesn't start the whole wait
        // again.
        const std::uint32_t left = deadline.Left();
        // poll takes an int and waits without end on a negative one, so longer waits are held to
        // the largest int, about 24.8 days.
        const int ready = poll(all.data(), all.size(), left > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ready;
        // Hands the results back without the stop's entry, which the caller never sees.
        std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count), fds);
        if (all.back().revents == 0)
            return ready;
        drainLinkStopWake();
        // poll counted the stop's entry too: with only that one ready, 1 becomes 0.
        return ready - 1;
    }
}

// Starts the connect without blocking and waits for its end in pollWithin, so that both the limit
// and a stop can cut it short. On failure the descriptor stays open for the caller to close.
bool connectSocket(int fd, const sockaddr_in& to, std::uint32_t limitMs, int* error) {
    if (!makeNonBlocking(fd, true))
        return failed(error);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    if (errno != EINPROGRESS)
        return failed(error);
    const CDeadline deadline(limitMs);
    for (;;) {
        pollfd waited = {fd, POLLOUT, 0};
        const int ready = pollWithin(&waited, 1, deadline.Left());
        if (ready < 0)
            return failed(error);
        if (ready > 0)
            break;
        // Asked before the deadline, so a stop is reported as EINTR even if the time has run out
        // as well. A wake-up with neither true just waits again for what is left.
        if (linkStopPending()) {
            *error = EINTR;
            return false;
        }
        if (deadline.Passed()) {
            *error = ETIMEDOUT;
            return false;
        }
    }
    // A socket turns writable when its connect fails, too; SO_ERROR tells which of the two
    // happened.
    int reason = 0;
    socklen_t length = sizeof reason;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &reason, &length) != 0)
        return failed(error);
    if (reason != 0) {
        *error = reason;
        return false;
    }
    return true;
}

} // namespace

// A number missing from the table still shows, as in "error (200)".
std::string systemErrorText(int error) {
    const char* name = "error";
    for (const NamedError& known : namedErrors)
        if (known.code == error)
            name = known.name;
    char text[64];
    std::snprintf(text, sizeof text, "%s (%d)", name, error);
    return text;
}

// Zero in *error marks success here: connectSocket leaves it alone unless it fails, so its result
// needn't be looked at. The socket returned is still non-blocking, and the caller has to close it.
LinkSocket connectWithin(const LinkAddress& to, std::uint32_t limitMs, int* error) {
    *error = 0;
    const int fd = newSocket();
    if (fd < 0) {
        *error = errno;
        return noSocket;
    }
    // The zeroed port and INADDR_ANY leave the choice of local port and address to the system.
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        *error = errno;
    else
        connectSocket(fd, socketAddress(to), limitMs, error);
    if (*error != 0) {
        // The reason is already in *error, so close can't overwrite it through errno.
        close(fd);
        return noSocket;
    }
    return static_cast<LinkSocket>(fd);
}

bool setSocketBlocking(LinkSocket s, bool blocking, int* error) {
    return makeNonBlocking(native(s), !blocking) || failed(error);
}

// May take fewer bytes than given, and the caller sends the rest. size must be above 0, since a
// send that returns 0 is reported as ECONNRESET.
long sendSome(LinkSocket s, const char* data, std::size_t size, int* error) {
    // A peer that has gone must fail the send, not end the program with SIGPIPE.
    for (;;) {
        const ssize_t n = send(native(s), data, size, MSG_NOSIGNAL);
        if (n > 0)
            return static_cast<long>(n);
        if (n < 0 && errno == EINTR)
            continue;
        *error = n == 0 ? ECONNRESET : errno;
        return *error == EAGAIN || *error == EWOULDBLOCK ? socketWouldWait : socketFailed;
    }
}

// Returns 0 once the peer has ended its sending in order, so 0 is no error and leaves *error
// untouched.
long receiveSome(LinkSocket s, char* data, std::size_t size, int* error) {
    for (;;) {
        const ssize_t n = recv(native(s), data, size, 0);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        *error = errno;
        return *error == EAGAIN || *error == EWOULDBLOCK ? socketWouldWait : socketFailed;
    }
}

// Returns 0 when the time is up but also when a stop woke the wait, so a caller has to look for a
// stop before it takes 0 for a timeout.
int waitForSockets(SocketWait* waits, std::size_t count, std::uint32_t ms, int* error) {
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        waits[i].readable = waits[i].writable = false;
        // A negative descriptor is left out by poll itself.
        fds[i].fd = waits[i].socket == noSocket ? -1 : native(waits[i].socket);
        fds[i].events = static_cast<short>((waits[i].forRead ? POLLIN : 0) | (waits[i].forWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const int ready = pollWithin(fds.data(), count, ms);
    if (ready < 0) {
        *error = errno;
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // A closed or failed socket reads as readable: the receive then says what happened.
        const bool broken = fds[i].revents & (POLLERR | POLLHUP | POLLNVAL);
        // Set only if the caller asked for that direction, even on a broken socket.
        waits[i].readable = waits[i].forRead && ((fds[i].revents & POLLIN) || broken);
        waits[i].writable = waits[i].forWrite && ((fds[i].revents & POLLOUT) || broken);
    }
    return ready;
}

// With port 0 in at, the system picks a port, and *listening tells which one it was.
LinkSocket listenAt(const LinkAddress& at, LinkAddress* listening, int* error) {
    sockaddr_in local = socketAddress(at);
    const int fd = newSocket();
    socklen_t length = sizeof local;
    // The chain ends at the first step that fails, so errno still holds that step's reason; it is
    // saved before close can change it. getsockname comes after bind, as the port isn't settled
    // earlier.
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || listen(fd, 1) != 0 ||
        !makeNonBlocking(fd, true) || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        *error = errno;
        if (fd >= 0)
            close(fd);
        return noSocket;
    }
    *listening = linkAddress(local);
    return static_cast<LinkSocket>(fd);
}

// Listens on the local address that beside already uses, with a port of the system's choice, so
// the address given out is one that connection's peer already talks to.
LinkSocket listenBeside(LinkSocket beside, LinkAddress* listening, int* error) {
    LinkAddress here;
    if (!localAddress(beside, &here, error))
        return noSocket;
    here.port = 0;
    return listenAt(here, listening, error);
}

LinkSocket acceptConnection(LinkSocket listener, LinkAddress* from, int* error) {
    sockaddr_in peer;
    socklen_t length = sizeof peer;
    const int fd = accept(native(listener), reinterpret_cast<sockaddr*>(&peer), &length);
    // EAGAIN is turned into EWOULDBLOCK, so one comparison with socketErrorWouldBlock finds that
    // no connection is waiting.
    if (fd < 0) {
        *error = errno == EAGAIN ? EWOULDBLOCK : errno;
        return noSocket;
    }
    // On Linux an accepted socket doesn't take over the listener's non-blocking mode or
    // close-on-exec flag, so both are set here.
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || !makeNonBlocking(fd, true)) {
        *error = errno;
        close(fd);
        return noSocket;
    }
    *from = linkAddress(peer);
    return static_cast<LinkSocket>(fd);
}

bool localAddress(LinkSocket s, LinkAddress* address, int* error) {
    sockaddr_in local;
    socklen_t length = sizeof local;
    if (getsockname(native(s), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return failed(error);
    *address = linkAddress(local);
    return true;
}

// The size is a request: Linux, for one, doubles it and keeps it within system limits.
bool setSendQueue(LinkSocket s, int bytes) {
    return setsockopt(native(s), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

// The peer reads the end of the data, while this side can still receive.
bool shutdownSending(LinkSocket s, int* error) { return shutdown(native(s), SHUT_WR) == 0 || failed(error); }

void closeSocket(LinkSocket s) {
    if (s != noSocket)
        close(native(s));
}

void resetSocket(LinkSocket s) {
    if (s == noSocket)
        return;
    // Lingering for zero seconds makes close drop unsent data and reset the connection, so the
    // peer sees a reset rather than an orderly end.
    linger abort;
    abort.l_onoff = 1;
    abort.l_linger = 0;
    setsockopt(native(s), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(native(s));
}
