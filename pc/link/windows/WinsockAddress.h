// The link's address as Windows Sockets takes it, for the Windows side of the
// seam and for CDeviceLink, whose callers are given a sockaddr_in.
#pragma once

#include <windows.h>
#include <winsock.h>

#include "pc/link/LinkSockets.h"

sockaddr_in socketAddress(const LinkAddress& address);
