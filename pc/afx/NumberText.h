// Text of unsigned numbers as the data exchange reads and writes it.
#pragma once

#include <string>

// Digits with optional blanks or tabs before and after; nothing else (no sign,
// no point, not empty). A value beyond 32 bits reads as the largest value, so
// that it fails a range check rather than passing as a wrapped number.
bool parseUnsignedText(const std::string& text, unsigned int& value);

// Decimal, without leading zeros.
std::string unsignedText(unsigned int value);
