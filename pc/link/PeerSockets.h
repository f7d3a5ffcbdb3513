// This process's sockets connected to one peer address, found by their handle
// values. The FTP client keeps its sockets to itself, and under Wine closing
// its handles does not reach them; these let the transfer tune and end its
// own connections to the handheld.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <vector>

struct PeerSocket {
    SOCKET socket;
    unsigned short peerPort; // host order
};

// Every socket of this process whose peer is address (network order).
std::vector<PeerSocket> socketsConnectedTo(unsigned long address);

// Closes the connection with a reset rather than an orderly end: an upload
// whose data connection closes in order is complete to the server.
void resetConnection(SOCKET s);
