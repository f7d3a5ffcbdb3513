// How the device link's events read in the attempt log: plain functions over
// strings, apart from the log file and any socket.
#pragma once

#include <windows.h>

#include <string>

// "60 s", "2.5 s": a wait in milliseconds as a person reads it.
std::string secondsText(DWORD ms);

// "connected", "refused: WSAECONNREFUSED (10061)", "no answer within 10 s:
// WSAETIMEDOUT (10060)" or "failed: <error>", for a connect that ended with
// error (0: connected) after waiting at most limitMs.
std::string connectOutcomeText(DWORD error, DWORD limitMs);

// A line as sent or received, for a person: printable ASCII as it is, a
// carriage return as \r, any other byte as \xNN; at most maxBytes of the line,
// then how long it was in all.
std::string printableLine(const std::string& bytes, size_t maxBytes = 200);

// A line the bridge client sends, without its line feed, as the log shows it:
// the password of a PASS line is never written.
std::string bridgeLineForLog(const std::string& line);

// line with every occurrence of secret (when not empty) as ******: a peer that
// echoes the password must not put it into the log.
std::string withoutSecret(const std::string& line, const std::string& secret);
