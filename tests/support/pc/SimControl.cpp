#include "tests/support/pc/SimControl.h"
#include "tests/support/pc/TestEnvironment.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct WinsockForTests {
    WinsockForTests() {
        WSADATA d;
        WSAStartup(MAKEWORD(1, 1), &d);
    }
    ~WinsockForTests() { WSACleanup(); }
};

bool receiveExactly(SOCKET s, char* out, int length) {
    while (length > 0) {
        int got = recv(s, out, length, 0);
        if (got <= 0)
            return false;
        out += got;
        length -= got;
    }
    return true;
}

} // namespace

SimControl::SimControl() : m_port(4250) {
    static WinsockForTests winsock;
    m_address = environmentValue("ROMWRIGHT_SIM_ADDR");
    std::string port = environmentValue("ROMWRIGHT_SIM_CONTROL_PORT");
    if (!port.empty())
        m_port = std::atoi(port.c_str());
}

void SimControl::Address(int& a1, int& a2, int& a3, int& a4) const {
    a1 = a2 = a3 = a4 = 0;
    std::sscanf(m_address.c_str(), "%d.%d.%d.%d", &a1, &a2, &a3, &a4);
}

void SimControl::Reset() { Request("reset"); }

void SimControl::Set(const std::string& key, const std::string& value) { Request("set " + key + " " + value); }

std::string SimControl::Get(const std::string& key) { return Request("get " + key); }

std::string SimControl::Request(const std::string& line) {
    if (m_address.empty()) {
        ADD_FAILURE() << "no simulated handheld: run this test through tests/support/with-sim";
        return std::string();
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(m_port));
    to.sin_addr.s_addr = inet_addr(m_address.c_str());
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ADD_FAILURE() << "cannot reach the simulator's control port at " << m_address << ":" << m_port;
        if (s != INVALID_SOCKET)
            closesocket(s);
        return std::string();
    }
    std::string request = line + "\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);

    std::string status;
    char c;
    while (recv(s, &c, 1, 0) == 1 && c != '\n')
        status += c;

    std::string payload;
    long length = 0;
    if (std::sscanf(status.c_str(), "OK %ld", &length) == 1 && length >= 0) {
        payload.resize(static_cast<size_t>(length));
        if (length > 0 && !receiveExactly(s, &payload[0], static_cast<int>(length)))
            ADD_FAILURE() << "simulator reply cut short for: " << line;
    } else {
        ADD_FAILURE() << "simulator refused '" << line << "': " << status;
    }
    closesocket(s);
    return payload;
}
