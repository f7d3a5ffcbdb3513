#include "pc/afx/ValidationMessages.h"

const char* const kPositiveIntegerMessage = "Please enter a positive integer.";
const char* const kIntegerRangeMessage = "Please enter an integer between %1 and %2.";

std::string substituteArguments(const std::string& text, const std::string& first, const std::string& second) {
    std::string result;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 1 < text.size() && (text[at + 1] == '1' || text[at + 1] == '2')) {
            result += text[at + 1] == '1' ? first : second;
            // Steps over the digit as well; "%3" or a final "%" is copied unchanged.
            ++at;
        } else {
            result += text[at];
        }
    }
    return result;
}
