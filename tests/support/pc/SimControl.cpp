/*
 * Talks to the simulator over TCP, with a new connection for each request. Reset, Set and Get each
 * build one text line and pass it to Request, which sends it, reads a status line and then reads
 * as many payload bytes as the status announces. Problems are recorded as non-fatal test failures,
 * so the caller carries on with whatever Request returns.
 */
#include "tests/support/pc/SimControl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/link/LinkSockets.h"

#if defined(_WIN32)
#include <windows.h>
#include <winsock.h>
#endif

namespace {

#if defined(_WIN32)
struct WinsockForTests {
    WinsockForTests() {
        WSADATA d;
        WSAStartup(MAKEWORD(1, 1), &d);
    }
    ~WinsockForTests() { WSACleanup(); }
};
#endif

// The control port answers at once: a few seconds cover any wait.
const std::uint32_t controlLimitMs = 10000;

// End of stream and a socket error both give false.
bool receiveByte(LinkSocket s, char& c) {
    int error = 0;
    return receiveSome(s, &c, 1, &error) == 1;
}

// A stream socket may deliver a reply in pieces, so this loops until length bytes have arrived or
// the peer stops.
bool receiveExactly(LinkSocket s, char* out, std::size_t length) {
    int error = 0;
    while (length > 0) {
        const long got = receiveSome(s, out, length, &error);
        if (got <= 0)
            return false;
        out += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

SimControl::SimControl() : m_port(4250) {
#if defined(_WIN32)
    // A local static starts Winsock once, before the first connection, and cleans up at process
    // exit.
    static WinsockForTests winsock;
#endif
    const char* address = std::getenv("ROMWRIGHT_SIM_ADDR");
    m_address = address ? address : "";
    const char* port = std::getenv("ROMWRIGHT_SIM_CONTROL_PORT");
    if (port && *port)
        m_port = std::atoi(port);
}

void SimControl::Address(int& a1, int& a2, int& a3, int& a4) const {
    // Zeroed first because sscanf leaves the numbers it cannot parse untouched; an empty address
    // gives 0.0.0.0.
    a1 = a2 = a3 = a4 = 0;
    std::sscanf(m_address.c_str(), "%d.%d.%d.%d", &a1, &a2, &a3, &a4);
}

DeviceAddress SimControl::Device() const {
    DeviceAddress address;
    Address(address.n1, address.n2, address.n3, address.n4);
    return address;
}

void SimControl::Reset() { Request("reset"); }

void SimControl::Set(const std::string& key, const std::string& value) { Request("set " + key + " " + value); }

std::string SimControl::Get(const std::string& key) { return Request("get " + key); }

std::string SimControl::Request(const std::string& line) {
    if (m_address.empty()) {
        ADD_FAILURE() << "no simulated handheld: run this test through tests/support/with-sim";
        return std::string();
    }
    int a[4];
    Address(a[0], a[1], a[2], a[3]);
    LinkAddress to;
    for (int n = 0; n < 4; ++n)
        to.bytes[n] = static_cast<unsigned char>(a[n]);
    to.port = static_cast<unsigned short>(m_port);
    int error = 0;
    const LinkSocket s = connectWithin(to, controlLimitMs, &error);
    // The loops below take a result of zero or less as the end, so the socket has to block until
    // data moves.
    if (s == noSocket || !setSocketBlocking(s, true, &error)) {
        ADD_FAILURE() << "cannot reach the simulator's control port at " << m_address << ":" << m_port << ": "
                      << systemErrorText(error);
        closeSocket(s);
        return std::string();
    }
    const std::string request = line + "\n";
    // One send may take only part of the request; sent marks where the next one resumes. After a
    // failed send, the status read below decides the outcome.
    for (std::size_t sent = 0; sent < request.size();) {
        const long n = sendSome(s, request.data() + sent, request.size() - sent, &error);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }

    std::string status;
    char c;
    // Reading byte by byte stops exactly at the newline, leaving the payload unread in the socket.
    while (receiveByte(s, c) && c != '\n')
        status += c;

    std::string payload;
    long length = 0;
    // "OK 5" means five payload bytes follow, which may include newlines; "OK 0" means none. A
    // status without a usable length counts as a refusal.
    if (std::sscanf(status.c_str(), "OK %ld", &length) == 1 && length >= 0) {
        payload.resize(static_cast<size_t>(length));
        if (length > 0 && !receiveExactly(s, &payload[0], static_cast<std::size_t>(length)))
            ADD_FAILURE() << "simulator reply cut short for: " << line;
    } else {
        ADD_FAILURE() << "simulator refused '" << line << "': " << status;
    }
    closeSocket(s);
    return payload;
}
