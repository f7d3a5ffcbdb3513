// Whole-file reading and writing for the tool, with messages that name the
// file and say why.
#pragma once

#include <string>
#include <vector>

// Reads a regular file of at most maxSize bytes; on failure error says why.
bool readFileAtMost(const std::string& path,
                    std::size_t maxSize,
                    std::vector<unsigned char>& bytes,
                    std::string& error);

// Replaces path with bytes as one step: they go to a temporary file in the
// same folder, which is flushed, closed and renamed over path. On failure only
// the temporary file is removed, so whatever path held stays as it was. An
// existing path that is not a regular file (after symbolic links) is refused.
bool replaceFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);

// Whether path names an existing regular file, and its size; otherwise error
// says why.
bool isRegularFile(const std::string& path, unsigned long long& size, std::string& error);
