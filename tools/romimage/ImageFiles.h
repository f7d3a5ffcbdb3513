// Whole-file reading and writing for the tool, with messages that say why.
#pragma once

#include <string>
#include <vector>

// Reads a regular file of at most maxSize bytes; on failure error says why.
bool readFileAtMost(const std::string& path, std::size_t maxSize, std::vector<unsigned char>& bytes,
                    std::string& error);

// Writes bytes to path, replacing it; a partial file is removed on failure.
bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);

// Whether path names an existing regular file, and its size; otherwise error
// says why.
bool isRegularFile(const std::string& path, unsigned long long& size, std::string& error);
