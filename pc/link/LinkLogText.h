// How the device link's events read in the attempt log: plain functions over
// strings, apart from the log file and any socket. One escaping rule and one
// masker for every line the log shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cmake/SystemFacts.h"

// "60 s", "2.5 s": a wait in milliseconds as a person reads it.
std::string secondsText(std::uint32_t ms);

// "connected", "refused: ECONNREFUSED (111)", "no answer within 10 s:
// WSAETIMEDOUT (10060)" or "failed: <error>", for a connect that ended with
// the system's error (0: connected) after waiting at most limitMs.
std::string connectOutcomeText(int error, std::uint32_t limitMs);

// A line as sent or received, for a person: printable ASCII as it is, a
// carriage return as \r, a backslash as \\, any other byte as \xNN; at most
// maxBytes of the line, then how long it was in all.
std::string printableLine(const std::string& bytes, std::size_t maxBytes = facts::logLongestShownBytes);

// A line this side sends (FTP or bridge), without its line end, as the log
// shows it: the password of a PASS line is never written.
std::string sentLineForLog(const std::string& line);

// line with every occurrence of secret (when not empty) as ******: a peer that
// echoes the password must not put it into the log.
std::string withoutSecret(const std::string& line, const std::string& secret);
