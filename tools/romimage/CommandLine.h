// Splitting a command's arguments into options and operands, the way
// maintainers' tools do: "--name value" or "--name=value", "--" ends the
// options, and every option may be given once.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionForm {
    std::string name;      // "--output"
    std::string shortName; // "-o", or empty
    bool takesValue;
};

struct CommandLine {
    std::map<std::string, std::string> options; // by long name; a flag's value is empty
    std::vector<std::string> operands;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::string value(const std::string& name) const;
};

// On a usage error returns false and error says what was wrong, without the
// command's name.
bool parseCommandLine(const std::vector<std::string>& args,
                      const std::vector<OptionForm>& forms,
                      CommandLine& parsed,
                      std::string& error);

// An option's number: decimal digits, or 0x (or 0X) and hexadecimal digits,
// and nothing else (no sign, space or second prefix); false as well when it
// exceeds maxValue.
bool parseNumber(const std::string& text, unsigned long maxValue, unsigned long& value);
