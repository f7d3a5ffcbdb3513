/*
 * Writes an ImageReport as a single JSON object, built by joining strings. Values reach field as
 * finished JSON, so text must go through jsonString first, while numbers, true, false and null go
 * in bare.
 */
#include "tools/romimage/ReportJson.h"

#include <cstdio>

#include "tools/romimage/VersionText.h"

namespace {

// Passed to field as it is; through jsonString it would become the string "null".
const char* const jsonNull = "null";

std::string field(const std::string& name, const std::string& value) { return jsonString(name) + ":" + value; }

// Both forms carry the same three keys, so a script can read rule and message without first
// testing the verdict.
std::string verdictObject(bool accepted, const std::string& rule, const std::string& message) {
    if (accepted)
        return "{" + field("verdict", jsonString("accepted")) + "," + field("rule", jsonNull) + "," +
               field("message", jsonNull) + "}";
    return "{" + field("verdict", jsonString("rejected")) + "," + field("rule", jsonString(rule)) + "," +
           field("message", jsonString(message)) + "}";
}

} // namespace

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20 and be escaped. As
        // unsigned they pass through unchanged, which keeps UTF-8 text whole.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string reportJson(const ImageReport& report) {
    // One test decides the offset, both version fields and the PC verdict, so these agree on
    // whether there is a record.
    bool found = report.pcAccepts();
    std::string object = "{";
    object += field("file", jsonString(report.path)) + ",";
    object += field("size", std::to_string(report.fileSize)) + ",";
    object += field("record_offset", found ? std::to_string(report.recordOffset) : jsonNull) + ",";
    object += field("version", found ? jsonString(versionText(report.version)) : jsonNull) + ",";
    object += field("version_code", found ? std::to_string(report.version) : jsonNull) + ",";
    object += field("model_code", std::to_string(report.modelCode)) + ",";
    object += field("stored_checksum", std::to_string(report.storedChecksum)) + ",";
    object += field("computed_checksum", std::to_string(report.computedChecksum)) + ",";
    object += field("pc", verdictObject(found, pcRuleName(report), pcRejectionMessage)) + ",";
    object += field("device", verdictObject(report.deviceAccepts(), deviceRuleName(report.deviceCheck),
                                            imageCheckMessage(report.deviceCheck))) +
              ",";
    object += field("accepted", report.accepted() ? "true" : "false");
    return object + "}\n";
}
