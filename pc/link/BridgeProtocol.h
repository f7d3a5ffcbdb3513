// The lines of the handheld's command bridge as this client speaks them.
// Plain functions over strings, apart from any socket.
#pragma once

#include <string>

// The one reply that means a command was carried out, compared whole.
extern const char bridgeCommandOkay[];

// Every space becomes "&0x20;"; nothing else changes, an ampersand included.
void EscapeArgument(std::string& argument);

// "USER root\n".
std::string bridgeUserLine();

// "PASS <password>\n".
std::string bridgePasswordLine(const std::string& password);

// "CALL <channel> <message> <escapedArgument> \n": no carriage return, and the
// space before the line feed belongs to the line.
std::string
    bridgeCommandLine(const std::string& channel, const std::string& message, const std::string& escapedArgument);

// True only for exactly bridgeCommandOkay: a carriage return or more text fails.
bool isCommandOkay(const std::string& replyLine);

// True when password can go out as one PASS line: a line break (or any other
// control character) would end the line early and send the rest as a line of
// its own.
bool isOneLinePassword(const std::string& password);
