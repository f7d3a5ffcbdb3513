// The active-mode data connection as the protocol has it, apart from any
// socket: the PORT command's argument, and who may connect to the port it names.
#pragma once

#include <string>

// The argument of PORT: an IPv4 address and a port, both in host order, as
// six comma-separated numbers.
std::string portArgument(unsigned long address, unsigned short port);

// Whether a data connection from `from` may be the handheld's, reached at
// `handheld` (both in host order). Its own address always; on loopback, any
// loopback address, as servers that open the connection unbound come from
// 127.0.0.1 whatever address they listen on. On a real network another host
// may be one stealing the port: never.
bool dataConnectionAllowed(unsigned long handheld, unsigned long from);
