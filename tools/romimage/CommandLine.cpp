#include "CommandLine.h"

std::string CommandLine::value(const std::string& name) const {
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
}

static const OptionSpec* findSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
    for (const OptionSpec& spec : specs)
        if (name == spec.name || (!spec.shortName.empty() && name == spec.shortName))
            return &spec;
    return nullptr;
}

bool parseCommandLine(const std::vector<std::string>& args,
                      const std::vector<OptionSpec>& specs,
                      CommandLine& parsed,
                      std::string& error) {
    parsed = CommandLine();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand, as it is for other tools.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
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
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }

        const OptionSpec* spec = findSpec(specs, name);
        if (!spec) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (parsed.has(spec->name)) {
            error = spec->name + " given more than once";
            return false;
        }
        if (!spec->takesValue && inlineValue) {
            error = spec->name + " takes no value";
            return false;
        }
        if (spec->takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        parsed.options[spec->name] = value;
    }
    return true;
}
