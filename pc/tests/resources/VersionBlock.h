// The string blocks of a version resource, walked from its raw bytes so that
// nothing beyond the expected values can hide in it.
#pragma once

#include <map>
#include <string>

// Block name ("040904B0") -> value name -> value, without the closing NUL.
using VersionStrings = std::map<std::wstring, std::map<std::wstring, std::wstring>>;

// False when the bytes are not a well-formed version resource.
bool readVersionStrings(const std::string& bytes, VersionStrings& out);
