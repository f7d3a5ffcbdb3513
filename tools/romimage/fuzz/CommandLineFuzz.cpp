// romimage's command line over any arguments: options and operands split as
// the tool's commands split them, and the texts of its numbers and versions.
//
// Input: the arguments, separated by NUL bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/romimage/CommandLine.h"
#include "tools/romimage/VersionText.h"

namespace {

// The build command's forms and a flag, as the commands declare theirs.
const std::vector<OptionForm> forms = {
    {"--output", "-o", true}, {"--rom-version", "", true}, {"--model", "", true},
    {"--payload", "", true},  {"--record-at", "", true},   {"--json", "", false},
};

bool isDigitOf(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Decimal digits, or 0x and hexadecimal digits, and nothing else, at most maxValue.
bool referenceNumber(const std::string& text, unsigned long maxValue, unsigned long& value) {
    // A bare "0x" is not taken as hexadecimal, so it goes on as decimal and fails at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string digits = text.substr(hex ? 2 : 0);
    if (digits.empty())
        return false;
    for (char c : digits)
        if (!isDigitOf(c, hex))
            return false;
    // Leading zeros go first so that the length limits the size of the number. Text of zeros alone
    // keeps its last one: "000" becomes "0".
    digits.erase(0, digits.find_first_not_of('0') == std::string::npos ? digits.size() - 1
                                                                       : digits.find_first_not_of('0'));
    // Longer numbers exceed 32 bits, above both limits tried below. What remains fits unsigned
    // long long, so strtoull cannot overflow.
    if (digits.size() > (hex ? 8u : 10u))
        return false;
    unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (parsed > maxValue)
        return false;
    value = static_cast<unsigned long>(parsed);
    return true;
}

// The parsed line written out again in one plain form.
std::vector<std::string> rendered(const CommandLine& line) {
    std::vector<std::string> args;
    for (const auto& option : line.options) {
        bool takesValue = false;
        for (const OptionForm& form : forms)
            if (form.name == option.first)
                takesValue = form.takesValue;
        // The "=" form keeps the value in the same argument, so an empty value or one that starts
        // with a dash stays with its option.
        args.push_back(takesValue ? option.first + "=" + option.second : option.first);
    }
    // Operands that look like options must stay operands when parsed again.
    args.push_back("--");
    args.insert(args.end(), line.operands.begin(), line.operands.end());
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Starting with one empty argument, each NUL opens another: "a", NUL, NUL, "b" gives "a", ""
    // and "b", and empty input gives one empty argument.
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0')
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }

    for (const std::string& arg : args) {
        for (unsigned long maxValue : {0xFFFFUL, 0xFFFFFFFFUL}) {
            unsigned long got = 0, expected = 0;
            const bool parsed = parseNumber(arg, maxValue, got);
            // Both parsers must agree on accepting the text; the values are compared only when it
            // is accepted.
            if (parsed != referenceNumber(arg, maxValue, expected) || (parsed && got != expected))
                std::abort();
        }
        unsigned short version = 0, again = 0;
        // The number must survive the round trip, though the text may change: "01.05" is 0x0105,
        // which is written "1.5" and read back as 0x0105.
        if (parseVersionText(arg, version) && (!parseVersionText(versionText(version), again) || again != version))
            std::abort();
    }

    CommandLine line, reparsed;
    std::string error;
    if (!parseCommandLine(args, forms, line, error)) {
        // Refusing the arguments is a valid result, but it must come with a message.
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const auto& option : line.options) {
        bool known = false;
        for (const OptionForm& form : forms)
            known = known || (form.name == option.first && (form.takesValue || option.second.empty()));
        if (!known)
            std::abort();
    }
    // An argument yields at most one option or operand, and "--name value" uses up two, so the sum
    // cannot exceed the number given.
    if (line.options.size() + line.operands.size() > args.size())
        std::abort();
    // Writing the result out and parsing it again must give the same options and operands,
    // whichever spelling the input used.
    if (!parseCommandLine(rendered(line), forms, reparsed, error) || reparsed.options != line.options ||
        reparsed.operands != line.operands)
        std::abort();
    return 0;
}
