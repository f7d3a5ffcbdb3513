// Line input and output on a connected command bridge socket.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <string>

// How a line read ended.
enum LineEnd {
    LINE_FEED,     // the line feed came
    LINE_CLOSED,   // the peer closed the connection, or a receive failed
    LINE_TIMED_OUT // limitMs passed first
};

// Every byte up to the next line feed, which is not part of the line; a
// carriage return is. Ends early with the bytes so far when the connection
// ends or limitMs passes; *pEnd (when given) says which.
std::string ReadLine(SOCKET s, DWORD limitMs, LineEnd* pEnd = nullptr);

// All bytes of text in one send; the result is not examined: a failed send
// shows itself in the lines read afterwards.
void SendString(SOCKET s, std::string text);
