// The layer's own texts for failed checks of the data exchange.
#pragma once

#include <string>

extern const char* const kPositiveIntegerMessage;
extern const char* const kIntegerRangeMessage;

// text with "%1" replaced by first and "%2" by second.
std::string substituteArguments(const std::string& text, const std::string& first, const std::string& second);
