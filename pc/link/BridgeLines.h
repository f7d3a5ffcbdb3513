// The command bridge's lines on a connected socket: reading one, sending one,
// and the whole exchange of one command.
#pragma once

#include <cstdint>
#include <string>

#include "pc/link/BridgeReplies.h"
#include "pc/link/LinkSockets.h"

// Every byte up to the next line feed, which is not part of the line; a
// carriage return is. Ends early with the bytes so far when the connection
// ends or limitMs passes; *pEnd (when given) says which.
std::string ReadLine(LinkSocket s, std::uint32_t limitMs, LineEnd* pEnd = nullptr);

// All bytes of text in one send; the result is not examined: a failed send
// shows itself in the lines read afterwards.
void SendString(LinkSocket s, std::string text);

// Greeting, login as root with password, then commandLine, one line read after
// each write; true when the reply to commandLine was exactly the bridge's
// okay and no line ran out of time. Each line waits at most lineLimitMs and
// all of them together at most exchangeLimitMs.
bool exchangeBridgeCommand(LinkSocket s,
                           const std::string& commandLine,
                           const std::string& password,
                           std::uint32_t lineLimitMs,
                           std::uint32_t exchangeLimitMs);
