/*
 * Checks the options of one subcommand, fills an ImageRecipe from them, builds the image in memory
 * and writes it out. Each failed check returns at once with a message, so the output file is left
 * alone until the options and the payload have passed. Options not given leave the recipe's
 * defaults in place; only the output and the version are required.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/romimage/CommandLine.h"
#include "tools/romimage/Commands.h"
#include "tools/romimage/HexText.h"
#include "tools/romimage/ImageFiles.h"
#include "image/ImageLayout.h"
#include "image/ImageRules.h"
#include "image/ImageWriter.h"
#include "tools/romimage/PayloadRules.h"
#include "tools/romimage/VersionText.h"

// Long name, short name (empty for none) and whether a value follows.
static const std::vector<OptionForm> buildOptions = {
    {"--output", "-o", true}, {"--rom-version", "", true}, {"--model", "", true},
    {"--payload", "", true},  {"--record-at", "", true},   {"--allow-short-payload", "", false},
};

// What a maintainer checks before shipping, on one line.
static std::string
    summary(const std::string& output, const ImageRecipe& recipe, const std::vector<unsigned char>& image) {
    // The checksum is read back from the finished image, while version, place and model code come
    // from the recipe.
    return output + ": wrote " + std::to_string(image.size()) + " bytes, version " + versionText(recipe.version) +
           ", record at " + hexOffset(recipe.recordOffset) + ", model code " + std::to_string(recipe.modelCode) +
           ", checksum " + hexWord(storedChecksumOf(image.data())) + "\n";
}

int runBuild(const Arguments& args) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(args, buildOptions, line, error)) {
        // Must match parseCommandLine's wording exactly, or the hint is lost. That message leaves
        // out any =value, so --version=1.30 gets the hint too.
        if (error == "unknown option '--version'")
            error += "; the image's version is --rom-version X.Y";
        return usageError("build", error);
    }
    if (!line.operands.empty())
        return usageError("build", "unexpected argument '" + line.operands[0] + "'");

    std::string output = line.value("--output");
    // Asked separately from the empty value: --output= is given but empty and gets its own
    // message.
    if (!line.has("--output"))
        return usageError("build", "-o FILE is required");
    if (output.empty())
        return usageError("build", "-o needs a file name");
    if (output == "-")
        return usageError("build", "-o -: an image is not written to standard output; name a file");

    ImageRecipe recipe;
    if (!line.has("--rom-version"))
        return usageError("build", "--rom-version X.Y is required");
    std::string value = line.value("--rom-version");
    if (!parseVersionText(value, recipe.version))
        return fail("build: bad version '" + value +
                    "': expected two hexadecimal parts of one or two digits, such as 1.30");

    if (line.has("--model")) {
        value = line.value("--model");
        unsigned long model;
        // The limit of 0xFFFF makes the later cast to unsigned short lossless.
        if (!parseNumber(value, 0xFFFF, model))
            return fail("build: bad model code '" + value + "': expected a number from 0 to 65535");
        recipe.modelCode = static_cast<unsigned short>(model);
    }
    // Settled before the payload is read, because payloadRefusal judges the payload against the
    // record's place.
    if (line.has("--record-at")) {
        value = line.value("--record-at");
        unsigned long offset;
        // Parsed as a number first, so decimal and hexadecimal spellings of the two permitted
        // places both work.
        if (!parseNumber(value, 0xFFFFFFFF, offset) ||
            (offset != versionRecordOffset && offset != fallbackRecordOffset))
            return fail("build: bad record place '" + value + "': expected " + hexOffset(versionRecordOffset) + " or " +
                        hexOffset(fallbackRecordOffset));
        recipe.recordOffset = offset;
    }
    if (line.has("--allow-short-payload") && !line.has("--payload"))
        return usageError("build", "--allow-short-payload goes with --payload FILE");
    if (line.has("--payload")) {
        std::string payload = line.value("--payload");
        // Read straight into the recipe, so the bytes checked below are the ones buildImage
        // receives.
        if (!readFileAtMost(payload, fullImageSize, recipe.payload, error))
            return fail("build: payload " + error);
        std::string refusal = payloadRefusal(recipe.payload, recipe.recordOffset, line.has("--allow-short-payload"));
        if (!refusal.empty())
            return fail("build: payload " + payload + " refused: " + refusal);
    }

    std::vector<unsigned char> image = buildImage(recipe);
    if (!replaceFile(output, image, error))
        return fail("build: " + error);
    // Printed only after the file was written, so the line on standard output confirms success.
    std::fputs(summary(output, recipe, image).c_str(), stdout);
    return 0;
}
