#include "pc/link/FtpListing.h"

#include <cstring>
#include <vector>

namespace {

struct Token {
    size_t begin;
    size_t end;
};

std::vector<Token> tokensOf(const std::string& line) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at == line.size())
            break;
        const size_t begin = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        tokens.push_back({begin, at});
    }
    return tokens;
}

bool allDigits(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Sizes above what 64 bits hold are no sizes.
bool readSize(const std::string& text, unsigned long long& size) {
    if (!allDigits(text) || text.size() > 19)
        return false;
    size = 0;
    for (char c : text)
        size = size * 10 + static_cast<unsigned>(c - '0');
    return true;
}

bool isMonth(const std::string& text) {
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return false;
    for (const char* month : months) {
        bool same = true;
        for (size_t i = 0; i < 3; ++i)
            same = same && (text[i] | 0x20) == month[i];
        if (same)
            return true;
    }
    return false;
}

// "10:00" or a year.
bool isTimeOrYear(const std::string& text) {
    if (text.size() == 4)
        return allDigits(text);
    const size_t colon = text.find(':');
    return colon != std::string::npos && allDigits(text.substr(0, colon)) && allDigits(text.substr(colon + 1));
}

bool isDay(const std::string& text) { return text.size() <= 2 && allDigits(text); }

// "-rw-r--r-- 1 root root 300000 Jan  1 10:00 name with spaces"; the owner
// or the group may be missing, so the date is what places the size and the name.
bool readUnixLine(const std::string& line, ListedEntry& entry) {
    if (line.size() < 10 || std::strchr("-dlbcpsD", line[0]) == nullptr)
        return false;
    const std::vector<Token> tokens = tokensOf(line);
    auto text = [&](size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    for (size_t month = 2; month + 3 < tokens.size(); ++month) {
        if (!isMonth(text(month)) || !isDay(text(month + 1)) || !isTimeOrYear(text(month + 2)) ||
            !readSize(text(month - 1), entry.size))
            continue;
        // One space between the date and the name; the name is all the rest.
        entry.name = line.substr(tokens[month + 2].end + 1);
        entry.plainFile = line[0] == '-';
        return true;
    }
    return false;
}

// "01-01-27  10:00AM               300000 name", or "<DIR>" for the size.
bool readDosLine(const std::string& line, ListedEntry& entry) {
    const std::vector<Token> tokens = tokensOf(line);
    if (tokens.size() < 4)
        return false;
    auto text = [&](size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    const std::string date = text(0);
    if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-' ||
        text(1).find(':') == std::string::npos)
        return false;
    const std::string sizeOrFolder = text(2);
    size_t nameAt = tokens[2].end + 1;
    if (sizeOrFolder == "<DIR>") {
        entry.plainFile = false;
        entry.size = 0;
        nameAt = tokens[3].begin;
    } else if (readSize(sizeOrFolder, entry.size)) {
        entry.plainFile = true;
    } else {
        return false;
    }
    entry.name = line.substr(nameAt);
    return true;
}

} // namespace

bool readListingLine(const std::string& line, ListedEntry& entry) {
    return readUnixLine(line, entry) || readDosLine(line, entry);
}

CListingScan::CListingScan(const std::string& name, const std::string& folder)
    : m_name(name), m_folder(folder), m_bInFolder(true), m_bAfterEmptyLine(true), m_bFound(false), m_nSize(0) {}

void CListingScan::Add(const char* data, size_t size) {
    m_lines.Add(data, size);
    std::string line;
    while (m_lines.TakeLine(line))
        Line(line);
}

void CListingScan::End() { Add("\n", 1); }

void CListingScan::Line(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) {
        m_bAfterEmptyLine = true;
        return;
    }
    const bool sectionMayStart = m_bAfterEmptyLine;
    m_bAfterEmptyLine = false;
    ListedEntry entry;
    if (readListingLine(line, entry)) {
        if (m_bInFolder && entry.plainFile && entry.name == m_name && !m_bFound) {
            m_bFound = true;
            m_nSize = entry.size;
        }
        return;
    }
    // "ls -R": a folder's section begins with its path and a colon.
    if (sectionMayStart && line[line.size() - 1] == ':') {
        const std::string path = line.substr(0, line.size() - 1);
        m_bInFolder = path == "." || path == "./" || path == m_folder || path == m_folder + "/";
    }
}

bool listedSize(const std::string& listing,
                const std::string& name,
                const std::string& folder,
                unsigned long long& size) {
    CListingScan scan(name, folder);
    scan.Add(listing.data(), listing.size());
    scan.End();
    size = scan.Size();
    return scan.Found();
}
