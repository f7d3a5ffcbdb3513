// The power status parse over any line: it never reads mains power unless the
// fourth field is wholly a number that fits an int, and then reads that
// number. A reference reading of the field, written apart, is the oracle.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/qpe/ApmStatus.h"

namespace {

bool isFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (!isFieldSpace(c)) {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// A C integer with its prefix (0x hexadecimal, 0 octal, else decimal), a sign
// allowed, every byte part of it; false past an int.
bool referenceNumber(const std::string& text, int& value) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int base = 10;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        if (at + 2 < text.size() && digitValue(text[at + 2]) < 16) {
            base = 16;
            at += 2;
        } else {
            return false; // "0x" and no digit: the number is the 0, and "x..." is left over
        }
    } else if (at < text.size() && text[at] == '0') {
        base = 8;
    }
    if (at == text.size())
        return false;
    long long magnitude = 0;
    for (; at < text.size(); ++at) {
        int digit = digitValue(text[at]);
        if (digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > 0x80000000LL)
            return false;
    }
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > 0x7FFFFFFF || signedValue < -0x80000000LL)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> fields = fieldsOf(line);
    int expected = 0;
    if (fields.size() < 7 || !referenceNumber(fields[3], expected))
        expected = 0;
    const PowerStatus status = parseApmStatus(line);
    if (status.acLineStatus != expected)
        std::abort();
    return 0;
}
