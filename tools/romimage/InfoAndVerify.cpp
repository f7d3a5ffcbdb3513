/*
 * Runs the info and verify commands, which share examine for parsing the arguments, loading the
 * image and judging it. Each then prints JSON or text to stdout. They differ in the text they
 * choose and in whether a rejected image changes the exit status.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/romimage/CommandLine.h"
#include "tools/romimage/Commands.h"
#include "tools/romimage/ImageFiles.h"
#include "image/ImageLoading.h"
#include "tools/romimage/ImageReport.h"
#include "tools/romimage/ReportJson.h"
#include "tools/romimage/ReportText.h"

namespace {

const std::vector<OptionForm> reportOptions = {{"--json", "", false}};

// Loads the file exactly as the device updater loads its image and judges it
// as both updaters would.
bool examine(const Arguments& args, const std::string& command, ImageReport& report, bool& json, int& status) {
    // Each return of false sets status first. The report is filled only on the way to true, so
    // callers must not use it otherwise.
    CommandLine line;
    std::string error;
    if (!parseCommandLine(args, reportOptions, line, error)) {
        status = usageError(command, error);
        return false;
    }
    if (line.operands.empty()) {
        status = usageError(command, "expected an image file");
        return false;
    }
    if (line.operands.size() > 1) {
        status = usageError(command, "expected one image file, got also '" + line.operands[1] + "'");
        return false;
    }
    json = line.has("--json");

    const std::string& path = line.operands[0];
    unsigned long long fileSize;
    if (!isRegularFile(path, fileSize, error)) {
        status = fail(command + ": " + error);
        return false;
    }
    // The vector starts as zeros, which judgeImage counts on for the part a short file does not
    // fill.
    std::vector<unsigned char> image(fullImageSize);
    ImageLoadResult result = loadImageFile(path.c_str(), image.data());
    // errno is saved at once because building the message could change it.
    int loadErrno = errno;
    // Only a failed read ends here; a wrong size, model or checksum is a finding for the report.
    if (result.check == ImageCheck::NotFound || result.byteCount < 0) {
        status = fail(command + ": " + path + ": cannot be read: " + std::strerror(loadErrno));
        return false;
    }
    report = judgeImage(path, fileSize, image.data(), result.byteCount, result.check);
    return true;
}

} // namespace

int runInfo(const Arguments& args) {
    ImageReport report;
    bool json;
    int status;
    if (!examine(args, "info", report, json, status))
        return status;
    std::fputs((json ? reportJson(report) : infoText(report)).c_str(), stdout);
    // A rejected image still gives 0 here, as info only describes it.
    return 0;
}

int runVerify(const Arguments& args) {
    ImageReport report;
    bool json;
    int status;
    if (!examine(args, "verify", report, json, status))
        return status;
    std::fputs((json ? reportJson(report) : verdictText(report)).c_str(), stdout);
    return report.accepted() ? 0 : exitRejected;
}
