/*
 * Checks that sockets can be created between AfxSocketInit, which must settle on version 1.1, and
 * AfxSocketTerm, but not afterwards.
 */
#include <gtest/gtest.h>

#include "pc/afx/Sockets.h"

TEST(Sockets, StartsVersionOnePointOneAndCleansUp) {
    WSADATA data = {};
    ASSERT_TRUE(AfxSocketInit(&data));
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    ::closesocket(s);

    AfxSocketTerm();
    EXPECT_EQ(::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(::WSAGetLastError(), WSANOTINITIALISED);
}
