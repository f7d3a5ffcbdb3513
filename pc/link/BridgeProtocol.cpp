#include "pc/link/BridgeProtocol.h"

const char bridgeCommandOkay[] = "200 Command okay";

// Builds a second string and swaps it in, so inserted text is not scanned again: "a b" becomes
// "a&0x20;b".
void EscapeArgument(std::string& argument) {
    std::string escaped;
    escaped.reserve(argument.size());
    for (char c : argument) {
        if (c == ' ')
            escaped += "&0x20;";
        else
            escaped += c;
    }
    argument.swap(escaped);
}

std::string bridgeUserLine() { return "USER root\n"; }

std::string bridgePasswordLine(const std::string& password) { return "PASS " + password + "\n"; }

std::string
    bridgeCommandLine(const std::string& channel, const std::string& message, const std::string& escapedArgument) {
    return "CALL " + channel + " " + message + " " + escapedArgument + " \n";
}

bool isCommandOkay(const std::string& replyLine) { return replyLine == bridgeCommandOkay; }

bool isOneLinePassword(const std::string& password) {
    for (char c : password) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // rejected as control characters.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}
