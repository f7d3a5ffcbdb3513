// Finding one file's size in a directory listing as FTP servers send it. Plain
// functions over bytes, fed as they arrive, holding no more than one line.
//
// Entries read, one sample each (fields apart by any run of spaces or tabs):
//   Unix "ls -l", owner and group, or either missing:
//     -rw-r--r--   1 root     root       300000 Jan  1 10:00 ospack.vrom
//     -rw-r--r-- 1 1000 300000 Dec 31  2026 ospack.vrom
//   the month in any language or length, as "ls" writes it under a locale:
//     -rw-r--r-- 1 root root 300000 Okt  3 10:00 ospack.vrom
//     -rw-r--r-- 1 root root 300000 June 3 10:00 ospack.vrom
//     -rw-r--r-- 1 root root 300000 M\xC3\xA4r 3 10:00 ospack.vrom   (UTF-8 "Mär")
//   the day before the month, with or without its dot:
//     -rw-r--r-- 1 root root 300000  3. Okt 10:00 ospack.vrom
//   a time with seconds, a one-digit hour or day:
//     -rw-r--r-- 1 root root 300000 Jan 1  9:05:00 ospack.vrom
//   ISO dates ("ls --time-style=long-iso" and "full-iso"):
//     -rw-r--r-- 1 root root 300000 2027-01-01 10:00 ospack.vrom
//     -rw-r--r-- 1 root root 300000 2027-01-01 10:00:00.000000000 +0100 ospack.vrom
//   more than one space before the name, as "ls" aligns names beside quoted ones:
//     -rw-r--r-- 1 root root 300000 Jan  1 10:00  ospack.vrom
//   a link, whose name ends before " -> ":
//     lrwxrwxrwx 1 root root 9 Jan  1 10:00 ospack.vrom -> elsewhere
//   DOS lines, two- or four-digit years, a folder as <DIR>:
//     01-01-27  10:00AM               300000 ospack.vrom
//     01-01-2027  10:00PM       <DIR>          old
// Lines that are no entry: "total 12", empty lines, and "ls -R" section
// headers, a folder's path and a colon, with or without an empty line before:
//     ./application/octet-stream:
// A name is all of the line after its date's run of spaces, so a name that
// begins with spaces is read without them.
//
// What counts: the entries of the listed folder itself (before any header, or
// after one that names it: ".", "./", its path); a header of any other folder
// leaves it, and so does a line cut at the line limit that is no entry, as it
// may be a header. A cut line never names a file. The size is found only when
// exactly one entry of the folder has the whole name asked for, and it is a
// plain file: two entries of that name (which no folder can hold) fail the
// check, whatever their kinds.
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

    // Entries of the name in the folder itself, of any kind.
    int Entries() const { return m_nEntries; }
    // Exactly one entry of the name, and it is a plain file.
    bool Found() const { return m_nEntries == 1 && m_bPlainFile; }
    unsigned long long Size() const { return m_nSize; }

private:
    void Line(const std::string& line, bool cut);

    std::string m_name;
    std::string m_folder;
    CFtpLineBuffer m_lines;
    bool m_bInFolder; // the lines seen are of the listed folder itself
    int m_nEntries;
    bool m_bPlainFile;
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
