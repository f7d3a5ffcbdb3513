#include "pc/link/FtpReply.h"

#include <cstdio>

CFtpLineBuffer::CFtpLineBuffer() : m_nAt(0), m_bCut(false) {}

void CFtpLineBuffer::Add(const char* data, size_t size) { m_pending.append(data, size); }

bool CFtpLineBuffer::TakeLine(std::string& line) {
    while (m_nAt < m_pending.size()) {
        const char c = m_pending[m_nAt++];
        if (c == '\n') {
            if (!m_bCut && !m_line.empty() && m_line.back() == '\r')
                m_line.pop_back();
            line.swap(m_line);
            m_line.clear();
            m_bCut = false;
            m_pending.erase(0, m_nAt);
            m_nAt = 0;
            return true;
        }
        if (m_line.size() < longestLine)
            m_line += c;
        else
            m_bCut = true;
    }
    m_pending.clear();
    m_nAt = 0;
    return false;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The code a line starts with, and the character after it; -1 when none.
int leadingCode(const std::string& line, char& after) {
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return -1;
    after = line.size() > 3 ? line[3] : ' ';
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

} // namespace

CFtpReply::CFtpReply() : m_nCode(-1), m_bMultiLine(false) {}

void CFtpReply::Clear() {
    m_nCode = -1;
    m_bMultiLine = false;
}

bool CFtpReply::AddLine(const std::string& line) {
    char after = ' ';
    const int code = leadingCode(line, after);
    if (m_nCode < 0) {
        if (code < 100 || (after != ' ' && after != '-')) {
            m_nCode = 0;
            return true;
        }
        m_nCode = code;
        m_bMultiLine = after == '-';
        return !m_bMultiLine;
    }
    // Inside a multi-line reply any line is text, unless it is the last.
    return code == m_nCode && after == ' ';
}

std::string printableLine(const std::string& line) {
    std::string shown;
    for (unsigned char c : line) {
        if (c < 0x20 || c > 0x7E) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string portArgument(unsigned long address, unsigned short port) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu,%lu,%lu,%lu,%u,%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF, static_cast<unsigned>(port >> 8),
                  static_cast<unsigned>(port & 0xFF));
    return text;
}
