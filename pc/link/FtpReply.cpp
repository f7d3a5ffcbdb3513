#include "pc/link/FtpReply.h"

#include <algorithm>

CFtpLineBuffer::CFtpLineBuffer() : m_nAt(0), m_bCut(false) {}

void CFtpLineBuffer::Add(const char* data, size_t size) { m_pending.append(data, size); }

bool CFtpLineBuffer::TakeLine(std::string& line, bool& cut) {
    const size_t end = m_pending.find('\n', m_nAt);
    const size_t stop = end == std::string::npos ? m_pending.size() : end;
    const size_t take = std::min(longestLine - m_line.size(), stop - m_nAt);
    m_line.append(m_pending, m_nAt, take);
    if (stop - m_nAt > take)
        m_bCut = true;
    if (end == std::string::npos) {
        m_pending.clear();
        m_nAt = 0;
        return false;
    }
    m_nAt = end + 1;
    if (m_nAt == m_pending.size()) {
        m_pending.clear();
        m_nAt = 0;
    }
    if (!m_bCut && !m_line.empty() && m_line.back() == '\r')
        m_line.pop_back();
    cut = m_bCut;
    line.swap(m_line);
    m_line.clear();
    m_bCut = false;
    return true;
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
