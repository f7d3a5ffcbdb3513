#include "pc/app/CommandLine.h"

#include <cctype>
#include <cstring>
#include <string>

static bool isOptionAlone(const char* arguments, const char* name) {
    if (!arguments)
        return false;
    std::string text(arguments);
    const char* const blanks = " \t\r\n";
    std::string::size_type first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text[0] != '/' && text[0] != '-')
        return false;
    if (text.size() != 1 + std::strlen(name))
        return false;
    for (size_t i = 0; name[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i + 1])) != name[i])
            return false;
    return true;
}

bool isPasswordOption(const char* arguments) { return isOptionAlone(arguments, "password"); }

bool isLogOption(const char* arguments) { return isOptionAlone(arguments, "log"); }
