/*
 * Turns an ImageReport into lines of text that each start with the file's path. infoText lists the
 * fields and ends with verdictText, so the verdicts read the same in both. A refusal is put
 * together by rejection from the rule's name, the values that broke it and the updater's own
 * message.
 */
#include "tools/romimage/ReportText.h"

#include "tools/romimage/HexText.h"
#include "tools/romimage/VersionText.h"

namespace {

// Gives the measured values beside the admitted ones, chosen by the same deviceCheck that
// deviceRuleName gets, so name and detail match.
std::string deviceRuleDetail(const ImageReport& report) {
    switch (report.deviceCheck) {
    case ImageCheck::Accepted:
        return "";
    case ImageCheck::NotFound:
        return "the file cannot be opened";
    case ImageCheck::BadSize:
        // This is the count the device read, which for an overlong file differs from the file size
        // that infoText prints.
        return "read " + std::to_string(report.byteCount) + " bytes; it admits " + std::to_string(fullImageSize) +
               " or " + std::to_string(shortImageSize);
    case ImageCheck::WrongModel:
        return "model code " + std::to_string(report.modelCode) + "; it admits only " + std::to_string(qv7300ModelCode);
    case ImageCheck::BadChecksum:
        return "stored " + hexWord(report.storedChecksum) + ", computed " + hexWord(report.computedChecksum);
    }
    return "";
}

std::string recordPlaces() { return hexOffset(versionRecordOffset) + " or " + hexOffset(fallbackRecordOffset); }

// The message is flattened before it is quoted, because a line break in it would leave a line
// without the file's name.
std::string rejection(const std::string& rule, const std::string& detail, const std::string& message) {
    return "rejected by the " + rule + " rule (" + detail + "): \"" + oneLine(message) + "\"";
}

std::string line(const ImageReport& report, const std::string& text) { return report.path + ": " + text + "\n"; }

} // namespace

std::string oneLine(const std::string& message) {
    std::string flat;
    for (char c : message) {
        // "a\nb" and "a \nb" both become "a b", and several breaks in a row leave one space.
        if (c != '\n')
            flat += c;
        else if (flat.empty() || flat.back() != ' ')
            flat += ' ';
    }
    return flat;
}

std::string verdictText(const ImageReport& report) {
    // The offset is cast to unsigned only in the accepted case, where it is at least 0; the -1 for
    // no record would turn into a huge number.
    std::string pc = report.pcAccepts()
                         ? "accepted: version " + versionText(report.version) + ", record at " +
                               hexOffset(static_cast<unsigned long>(report.recordOffset))
                         : rejection(pcRuleName(report), "no version record at " + recordPlaces(), pcRejectionMessage);
    std::string device = report.deviceAccepts()
                             ? "accepted"
                             : rejection(deviceRuleName(report.deviceCheck), deviceRuleDetail(report),
                                         imageCheckMessage(report.deviceCheck));
    return line(report, "PC updater: " + pc) + line(report, "device updater: " + device);
}

std::string infoText(const ImageReport& report) {
    std::string size = std::to_string(report.fileSize) + " bytes";
    // Just the bytes within the device's read were judged for its verdict, so a longer file gets
    // this note.
    if (report.fileSize > fullImageSize)
        size += " (the device updater reads the first 16 MiB)";
    std::string text = line(report, "size: " + size);
    // Version and offset mean something only with a record; the fields further down are printed
    // either way.
    if (report.pcAccepts()) {
        text += line(report, "record: at " + hexOffset(static_cast<unsigned long>(report.recordOffset)));
        text += line(report, "version: " + versionText(report.version) + " (" + hexWord(report.version) + ")");
    } else {
        text += line(report, "record: none at " + recordPlaces());
    }
    text += line(report, "model code: " + std::to_string(report.modelCode));
    text += line(report, "stored checksum: " + hexWord(report.storedChecksum));
    text += line(report, "computed checksum: " + hexWord(report.computedChecksum));
    return text + verdictText(report);
}
