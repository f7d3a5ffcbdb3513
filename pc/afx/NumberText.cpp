#include "pc/afx/NumberText.h"

#include <climits>

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool parseUnsignedText(const std::string& text, unsigned int& value) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    size_t digitsStart = at;
    unsigned long long number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Stops adding once the number exceeds UINT_MAX, so 64 bits cannot overflow, yet still
        // consumes the digits: "4294967296" gives 4294967295.
        if (number <= UINT_MAX)
            number = number * 10 + static_cast<unsigned>(text[at] - '0');
        ++at;
    }
    if (at == digitsStart)
        return false;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (at != text.size())
        return false;
    value = number > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(number);
    return true;
}

std::string unsignedText(unsigned int value) { return std::to_string(value); }
