// The command bridge's lines on a connected socket: reading one, sending one,
// and the whole exchange of one command.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <string>

#include "pc/link/BridgeReplies.h"
#include "cmake/SystemFacts.h"

// How long one line may keep us waiting, in milliseconds: generous for a
// docked handheld that is busy installing, yet bounded, so a peer that accepts
// and never speaks fails the step instead of holding the update for ever.
const DWORD bridgeLineLimitMs = 60000;
// One whole exchange, greeting to answer, covering the handheld's unpacking:
// a bridge that drips bytes cannot stretch a step without end.
const DWORD bridgeExchangeLimitMs = facts::bridgeExchangeLimitMs;

// Every byte up to the next line feed, which is not part of the line; a
// carriage return is. Ends early with the bytes so far when the connection
// ends or limitMs passes; *pEnd (when given) says which.
std::string ReadLine(SOCKET s, DWORD limitMs, LineEnd* pEnd = nullptr);

// All bytes of text in one send; the result is not examined: a failed send
// shows itself in the lines read afterwards.
void SendString(SOCKET s, std::string text);

// Greeting, login as root with password, then commandLine, one line read after
// each write; true when the answer to commandLine was exactly the bridge's
// okay and no line ran out of time. Each line waits at most lineLimitMs and
// all of them together at most exchangeLimitMs.
bool exchangeBridgeCommand(
    SOCKET s, const std::string& commandLine, const std::string& password, DWORD lineLimitMs, DWORD exchangeLimitMs);
