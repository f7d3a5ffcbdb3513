#include "tools/romimage/PayloadRules.h"

#include <algorithm>

#include "tools/romimage/HexText.h"
#include "image/ImageLayout.h"

namespace {

// The first non-zero byte of payload in [from, from + length), or -1.
long firstDataIn(const std::vector<unsigned char>& payload, unsigned long from, unsigned long length) {
    unsigned long end = std::min<unsigned long>(payload.size(), from + length);
    for (unsigned long at = from; at < end; ++at)
        if (payload[at] != 0)
            return static_cast<long>(at);
    return -1;
}

std::string placeTaken(long at, unsigned long from, unsigned long length, const std::string& what) {
    return "it holds data at " + hexOffset(static_cast<unsigned long>(at)) + ", where " + what + " goes (" +
           hexOffset(from) + " to " + hexOffset(from + length - 1) + "); the image would overwrite it";
}

} // namespace

std::string payloadRefusal(const std::vector<unsigned char>& payload, unsigned long recordOffset, bool shortAllowed) {
    if (payload.empty())
        return "it is empty; an image of it would hold no firmware";
    auto data = std::find_if(payload.begin(), payload.end(), [](unsigned char byte) { return byte != 0; });
    if (data == payload.end())
        return "its " + std::to_string(payload.size()) + " bytes are all zero (0x0 to " +
               hexOffset(payload.size() - 1) + "); an image of it would hold no firmware";

    long at = firstDataIn(payload, recordOffset, versionRecordSize);
    if (at >= 0)
        return placeTaken(at, recordOffset, versionRecordSize, "the version record");
    // The device reads model code and checksum at the record's first place
    // whichever place holds the tagged record.
    unsigned long deviceFields = versionRecordOffset + recordChecksumField;
    at = firstDataIn(payload, deviceFields, 4);
    if (at >= 0)
        return placeTaken(at, deviceFields, 4, "the checksum and model code the handheld reads");

    if (payload.size() < shortPayloadLimit && !shortAllowed)
        return "it is " + std::to_string(payload.size()) + " bytes (" + hexOffset(payload.size()) +
               "), less than half the flash (" + hexOffset(shortPayloadLimit) +
               ") and short for a firmware; give --allow-short-payload if it is one";
    return {};
}
