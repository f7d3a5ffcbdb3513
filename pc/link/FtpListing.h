// Finding one file's size in a directory listing as FTP servers send it: Unix
// "ls -l" lines, "ls -R" sections (an empty line, then "folder:" and its
// entries), DOS lines, names with spaces. Only a plain file whose whole name
// is the one asked for, in the listed folder itself, counts. Plain functions
// over bytes, fed as they arrive, holding no more than one line.
#pragma once

#include <string>

#include "pc/link/FtpReply.h"

class CListingScan {
public:
    // folder: the listed folder's own path, which an "ls -R" section may name.
    CListingScan(const std::string& name, const std::string& folder);

    void Add(const char* data, size_t size);
    // The listing has ended; a last line without its line end still counts.
    void End();

    bool Found() const { return m_bFound; }
    unsigned long long Size() const { return m_nSize; }

private:
    void Line(const std::string& line);

    std::string m_name;
    std::string m_folder;
    CFtpLineBuffer m_lines;
    bool m_bInFolder; // the lines seen are of the listed folder itself
    bool m_bAfterEmptyLine;
    bool m_bFound;
    unsigned long long m_nSize;
};

// One listing line read as an entry: its name, whether it is a plain file and
// its size. False when the line is no entry ("total 12", a section header,
// an empty line).
struct ListedEntry {
    std::string name;
    bool plainFile;
    unsigned long long size;
};
bool readListingLine(const std::string& line, ListedEntry& entry);

// The whole listing at once, for callers that have it.
bool listedSize(const std::string& listing,
                const std::string& name,
                const std::string& folder,
                unsigned long long& size);
