#include "tools/romimage/PayloadRules.h"

#include <algorithm>
#include <cstring>

#include "tools/romimage/HexText.h"
#include "tools/romimage/VersionText.h"
#include "image/ImageLayout.h"
#include "image/VersionRecord.h"

namespace {

// Erased flash reads 0xFF: a place that holds only 0x00 or 0xFF is empty.
bool isEmptyByte(unsigned char byte) { return byte == 0x00 || byte == 0xFF; }

// The first byte of payload in [from, from + length) that holds data, or -1.
long firstDataIn(const std::vector<unsigned char>& payload, unsigned long from, unsigned long length) {
    unsigned long end = std::min<unsigned long>(payload.size(), from + length);
    for (unsigned long at = from; at < end; ++at)
        if (!isEmptyByte(payload[at]))
            return static_cast<long>(at);
    return -1;
}

std::string placeTaken(long at, unsigned long from, unsigned long length, const std::string& what) {
    return "it holds data at " + hexOffset(static_cast<unsigned long>(at)) + ", where " + what + " goes (" +
           hexOffset(from) + " to " + hexOffset(from + length - 1) + "); the image would overwrite it";
}

bool startsWith(const std::vector<unsigned char>& payload, unsigned long at, const char* magic, std::size_t length) {
    return payload.size() >= at + length && std::memcmp(payload.data() + at, magic, length) == 0;
}

// The kind of compressed or archive file payload begins as, or null. A raw
// firmware begins with the processor's first instructions, never with these.
const char* packedKind(const std::vector<unsigned char>& payload) {
    // gzip: deflate is its only method, and the top three flag bits are unused.
    if (startsWith(payload, 0, "\x1f\x8b\x08", 3) && payload.size() > 3 && (payload[3] & 0xE0) == 0)
        return "a gzip file";
    if (startsWith(payload, 0, "PK\x03\x04", 4) || startsWith(payload, 0, "PK\x05\x06", 4))
        return "a zip archive";
    if (startsWith(payload, 0, "BZh", 3) && payload.size() > 3 && payload[3] >= '1' && payload[3] <= '9')
        return "a bzip2 file";
    if (startsWith(payload, 0, "\xfd\x37\x7a\x58\x5a\x00", 6))
        return "an xz file";
    if (startsWith(payload, 0, "7z\xbc\xaf\x27\x1c", 6))
        return "a 7z archive";
    // POSIX and GNU tar both mark the first header at offset 257.
    if (startsWith(payload, 257, "ustar", 5))
        return "a tar archive";
    return nullptr;
}

} // namespace

std::string payloadRefusal(const std::vector<unsigned char>& payload, unsigned long recordOffset, bool shortAllowed) {
    if (payload.empty())
        return "it is empty; an image of it would hold no firmware";
    for (unsigned char fill : {0x00, 0xFF}) {
        if (std::all_of(payload.begin(), payload.end(), [fill](unsigned char byte) { return byte == fill; }))
            return "its " + std::to_string(payload.size()) + " bytes are all " +
                   (fill == 0 ? std::string("zero") : std::string("0xFF, as erased flash reads")) + " (0x0 to " +
                   hexOffset(payload.size() - 1) + "); an image of it would hold no firmware";
    }
    if (const char* kind = packedKind(payload))
        return std::string("it begins as ") + kind + ", not as raw firmware; unpack it and give the firmware inside";

    long held = findVersionRecordOffset(payload.data(), payload.size());
    if (held >= 0)
        return "it already holds a version record at " + hexOffset(static_cast<unsigned long>(held)) + " (version " +
               versionText(recordVersion(payload.data() + held)) +
               "): it is an update image, which is released as it is (--image), not built again";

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
