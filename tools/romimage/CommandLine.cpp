/*
 * Sorts arguments into options and operands by a table of forms, and reads numbers within a limit.
 * Options are stored under their long name whichever form was typed, so callers look up one name.
 * Bad input gives false; parseCommandLine also explains it in error.
 */
#include "tools/romimage/CommandLine.h"

// An absent option and one with an empty value look the same here; has tells them apart.
std::string CommandLine::value(const std::string& name) const {
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
}

// The result points into forms and lasts only as long as that vector.
static const OptionForm* findForm(const std::vector<OptionForm>& forms, const std::string& name) {
    for (const OptionForm& form : forms)
        if (name == form.name || (!form.shortName.empty() && name == form.shortName))
            return &form;
    return nullptr;
}

bool parseCommandLine(const std::vector<std::string>& args,
                      const std::vector<OptionForm>& forms,
                      CommandLine& parsed,
                      std::string& error) {
    // Drops what an earlier parse left. After a failure parsed holds the options read so far, so
    // use it only on true.
    parsed = CommandLine();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand, as it is for other tools.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // Empty arguments land here too, as does everything after "--".
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        std::string name = arg;
        bool inlineValue = false;
        std::string value;
        std::string::size_type equals = arg.find('=');
        // Only long options split, at the first equals sign: --model=5 gives --model and 5, while
        // -o=x is looked up whole.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }

        const OptionForm* form = findForm(forms, name);
        if (!form) {
            error = "unknown option '" + name + "'";
            return false;
        }
        // Checked by long name, so -o a --output b counts as a repeat.
        if (parsed.has(form->name)) {
            error = form->name + " given more than once";
            return false;
        }
        if (!form->takesValue && inlineValue) {
            error = form->name + " takes no value";
            return false;
        }
        if (form->takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // Taken unexamined, so a value may start with a dash: -o --model names a file called
            // --model.
            value = args[++i];
        }
        // An option without a value stores an empty string, which is enough for has.
        parsed.options[form->name] = value;
    }
    return true;
}

// The digit's value in base 10 or 16; -1 for any other byte.
static int digitValue(char c, unsigned base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseNumber(const std::string& text, unsigned long maxValue, unsigned long& value) {
    // A bare 0x counts as decimal and fails at the x. A leading zero does not mean octal: 010 is
    // ten.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned base = hex ? 16 : 10;
    const std::string digits = text.substr(hex ? 2 : 0);
    if (digits.empty())
        return false;
    unsigned long parsed = 0;
    for (char c : digits) {
        const int digit = digitValue(c, base);
        // Tests the limit before multiplying, so nothing overflows. With a limit of 65535 and 6553
        // read so far, a 5 passes since 65530 / 10 is 6553, but a 6 fails since 65529 / 10 is
        // 6552. Comparing the digit first keeps the subtraction from wrapping under a small limit.
        if (digit < 0 || static_cast<unsigned long>(digit) > maxValue ||
            parsed > (maxValue - static_cast<unsigned long>(digit)) / base)
            return false;
        parsed = parsed * base + static_cast<unsigned long>(digit);
    }
    // Set only on success; a refused text leaves the caller's value as it was.
    value = parsed;
    return true;
}
