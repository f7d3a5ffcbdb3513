#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Commands.h"
#include "ImageBuilder.h"
#include "ImageFiles.h"
#include "ImageLayout.h"
#include "VersionText.h"

// Decimal, or hexadecimal with a 0x prefix; the whole text must be the number.
static bool parseNumber(const std::string& text, unsigned long maxValue, unsigned long& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || parsed > maxValue)
        return false;
    value = static_cast<unsigned long>(parsed);
    return true;
}

int runBuild(const Arguments& args) {
    std::string output, versionArg, payloadPath;
    ImageRecipe recipe;
    bool haveVersion = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option != "-o" && option != "--output" && option != "--version" && option != "--model" &&
            option != "--payload" && option != "--record-at")
            return fail("build: unknown option '" + option + "' (see romimage --help)");
        if (i + 1 >= args.size())
            return fail("build: " + option + " needs a value");
        const std::string& value = args[++i];

        if (option == "-o" || option == "--output") {
            output = value;
        } else if (option == "--version") {
            if (!parseVersionText(value, recipe.version))
                return fail("build: bad version '" + value +
                            "': expected two hexadecimal parts of one or two digits, such as 1.30");
            haveVersion = true;
        } else if (option == "--model") {
            unsigned long model;
            if (!parseNumber(value, 0xFFFF, model))
                return fail("build: bad model code '" + value + "': expected a number from 0 to 65535");
            recipe.modelCode = static_cast<unsigned short>(model);
        } else if (option == "--payload") {
            payloadPath = value;
        } else {
            unsigned long offset;
            if (!parseNumber(value, 0xFFFFFFFF, offset) ||
                (offset != versionRecordOffset && offset != fallbackRecordOffset))
                return fail("build: bad record place '" + value + "': expected 0xFF4000 or 0xFA1000");
            recipe.recordOffset = offset;
        }
    }
    if (output.empty())
        return fail("build: -o FILE is required");
    if (!haveVersion)
        return fail("build: --version X.Y is required");

    std::string error;
    if (!payloadPath.empty() && !readFileAtMost(payloadPath, fullImageSize, recipe.payload, error))
        return fail("build: payload " + error);

    if (!writeWholeFile(output, buildImage(recipe), error))
        return fail("build: " + error);
    return 0;
}
