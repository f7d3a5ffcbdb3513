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

bool digitsWithin(const std::string& text, size_t fewest, size_t most) {
    return text.size() >= fewest && text.size() <= most && allDigits(text);
}

// "Jan", "Okt", "June", "janv.", "M\xC3\xA4r", "1\xE6\x9C\x88": a month's name or
// abbreviation in whatever language, never a number, a time or an ISO date.
bool isMonth(const std::string& text) {
    return !text.empty() && text.size() <= 16 && !allDigits(text) && text.find(':') == std::string::npos &&
           text.find('-') == std::string::npos;
}

// "1", "18", or with a dot after it as some languages write a day.
bool isDay(const std::string& text) {
    const size_t digits = !text.empty() && text.back() == '.' ? text.size() - 1 : text.size();
    return digitsWithin(text.substr(0, digits), 1, 2);
}

// "9:05", "10:00", "10:00:00", and with fractions of a second when
// withFraction ("10:00:00.000000000").
bool isTime(const std::string& text, bool withFraction) {
    const size_t first = text.find(':');
    if (first == std::string::npos || !digitsWithin(text.substr(0, first), 1, 2))
        return false;
    const size_t second = text.find(':', first + 1);
    const std::string minutes = text.substr(first + 1,
                                            second == std::string::npos ? std::string::npos : second - first - 1);
    if (!digitsWithin(minutes, 2, 2))
        return false;
    if (second == std::string::npos)
        return true;
    std::string rest = text.substr(second + 1);
    const size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        if (!withFraction || !digitsWithin(rest.substr(dot + 1), 1, 9))
            return false;
        rest.erase(dot);
    }
    return digitsWithin(rest, 2, 2);
}

bool isTimeOrYear(const std::string& text) { return digitsWithin(text, 4, 4) || isTime(text, false); }

// "2027-01-01", or "01-01" as "ls --time-style=iso" writes a recent date.
bool isIsoDate(const std::string& text) {
    if (text.size() == 5)
        return digitsWithin(text.substr(0, 2), 2, 2) && text[2] == '-' && digitsWithin(text.substr(3), 2, 2);
    return text.size() == 10 && digitsWithin(text.substr(0, 4), 4, 4) && text[4] == '-' &&
           digitsWithin(text.substr(5, 2), 2, 2) && text[7] == '-' && digitsWithin(text.substr(8), 2, 2);
}

// "+0100", "-0500"
bool isZone(const std::string& text) {
    return text.size() == 5 && (text[0] == '+' || text[0] == '-') && allDigits(text.substr(1));
}

// How many tokens from `at` make a date, or 0 when none starts there.
size_t dateTokens(const std::vector<std::string>& texts, size_t at) {
    const size_t left = texts.size() - at;
    if (left >= 3 && isMonth(texts[at]) && isDay(texts[at + 1]) && isTimeOrYear(texts[at + 2]))
        return 3;
    if (left >= 3 && isDay(texts[at]) && isMonth(texts[at + 1]) && isTimeOrYear(texts[at + 2]))
        return 3;
    if (left >= 2 && isIsoDate(texts[at]) && isTime(texts[at + 1], true))
        return left >= 3 && isZone(texts[at + 2]) ? 3 : 2;
    return 0;
}

bool isUnixKind(char c) { return c != '\0' && std::strchr("-dlbcpsD", c) != nullptr; }

// "-rw-r--r-- 1 root root 300000 Jan  1 10:00 name with spaces"; the owner
// or the group may be missing, so the date is what places the size and the name.
bool readUnixLine(const std::string& line, ListedEntry& entry) {
    if (line.size() < 10 || !isUnixKind(line[0]))
        return false;
    const std::vector<Token> tokens = tokensOf(line);
    std::vector<std::string> texts;
    for (const Token& t : tokens)
        texts.push_back(line.substr(t.begin, t.end - t.begin));
    for (size_t date = 2; date < tokens.size(); ++date) {
        const size_t length = dateTokens(texts, date);
        // A name must follow the date.
        if (length == 0 || date + length >= tokens.size() || !readSize(texts[date - 1], entry.size))
            continue;
        entry.name = line.substr(tokens[date + length].begin);
        entry.plainFile = line[0] == '-';
        if (line[0] == 'l') {
            const size_t arrow = entry.name.find(" -> ");
            if (arrow != std::string::npos)
                entry.name.erase(arrow);
        }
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
    if (sizeOrFolder == "<DIR>") {
        entry.plainFile = false;
        entry.size = 0;
    } else if (readSize(sizeOrFolder, entry.size)) {
        entry.plainFile = true;
    } else {
        return false;
    }
    entry.name = line.substr(tokens[3].begin);
    return true;
}

} // namespace

bool readListingLine(const std::string& line, ListedEntry& entry) {
    return readUnixLine(line, entry) || readDosLine(line, entry);
}

CListingScan::CListingScan(const std::string& name, const std::string& folder)
    : m_name(name), m_folder(folder), m_bInFolder(true), m_nEntries(0), m_bPlainFile(false), m_nSize(0) {}

void CListingScan::Add(const char* data, size_t size) {
    m_lines.Add(data, size);
    std::string line;
    bool cut = false;
    while (m_lines.TakeLine(line, cut))
        Line(line, cut);
}

void CListingScan::End() { Add("\n", 1); }

void CListingScan::Line(const std::string& line, bool cut) {
    if (line.find_first_not_of(" \t") == std::string::npos)
        return;
    ListedEntry entry;
    if (readListingLine(line, entry)) {
        // A cut entry is some other, longer name.
        if (cut || !m_bInFolder || entry.name != m_name)
            return;
        ++m_nEntries;
        m_bPlainFile = entry.plainFile;
        m_nSize = entry.size;
        return;
    }
    // "ls -R": a folder's section begins with its path and a colon, after an
    // empty line or not; what is cut may have been one.
    if (cut) {
        m_bInFolder = false;
    } else if (line.back() == ':') {
        const std::string path = line.substr(0, line.size() - 1);
        m_bInFolder = path == "." || path == "./" || path == m_folder || path == m_folder + "/";
    }
}
