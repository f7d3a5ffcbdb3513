/*
 * Builds a temporary folder tree that stands in for the handheld's file system and names it in an
 * environment variable. The constructor creates the folders and the zero-filled flash and window
 * files first, because the later setters patch or write files inside them. Handheld paths become
 * host paths by putting the root in front. The remaining methods stage files for a test or read
 * back the log and the window.
 */
#include "tests/support/device/TestDeviceRoot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "image/ImageRules.h"
#include "image/ImageWriter.h"

namespace fs = std::filesystem;

const char* const primaryImagePath = facts::primaryImagePath;
const char* const secondaryImagePath = facts::secondaryImagePath;

namespace {
const unsigned long flashSize = facts::fullImageSize;
const unsigned long windowSize = facts::handOffWindowSize;

// Opening with both in and out keeps the existing content and size and does not create a missing
// file. A failed open leaves the stream in a failed state, so the check after the write reports
// that too.
void writeAt(const std::string& file, unsigned long offset, const std::vector<unsigned char>& bytes) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file);
}
} // namespace

TestDeviceRoot::TestDeviceRoot() {
    std::string pattern = (fs::temp_directory_path() / "romwright-device-XXXXXX").string();
    // mkdtemp replaces the six X characters inside pattern itself, so afterwards pattern holds the
    // name of the folder it made.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a device root");
    root = pattern;
    setenv("ROMWRIGHT_DEVICE_ROOT", root.c_str(), 1);
    fs::create_directories(hostPath(std::string(facts::remoteFolder) + "/" + facts::imageSubfolder));
    fs::create_directories(hostPath("/proc"));
    fs::create_directories(hostPath("/firmware"));
    { std::ofstream(hostPath(facts::flashFile), std::ios::binary); }
    // Growing the empty file fills it with zeros. It must exist at full size before
    // setFirmwareModelCode patches the record inside it.
    fs::resize_file(hostPath(facts::flashFile), flashSize);
    { std::ofstream(hostPath(facts::windowFile), std::ios::binary); }
    fs::resize_file(hostPath(facts::windowFile), windowSize);
    setFirmwareModelCode(qv7300ModelCode);
    setAcLine(1);
}

TestDeviceRoot::~TestDeviceRoot() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string TestDeviceRoot::hostPath(const std::string& handheldPath) const { return root + handheldPath; }

// Only the record is rewritten, in place: the flash stays mapped in the test
// process and keeps whatever a hand-off wrote.
void TestDeviceRoot::setFirmwareModelCode(unsigned short model) {
    ImageRecipe firmware;
    firmware.version = 0x0120;
    firmware.modelCode = model;
    // A whole image is built just to obtain a matching version record; only that slice of it
    // reaches the flash file.
    std::vector<unsigned char> flash = buildImage(firmware);
    auto record = flash.begin() + versionRecordOffset;
    writeAt(hostPath(facts::flashFile), versionRecordOffset,
            std::vector<unsigned char>(record, record + versionRecordSize));
}

// The prefix gives two hex digits for a one-digit status: 1 becomes "0x01".
void TestDeviceRoot::setAcLine(int acLineStatus) { setAcLineField("0x0" + std::to_string(acLineStatus)); }

void TestDeviceRoot::setAcLineField(const std::string& field) {
    std::ofstream(hostPath(facts::apmStatusFile)) << "1.16 1.2 0x03 " << field << " 0x00 0x01 87% -1 ?\n";
}

void TestDeviceRoot::putFile(const std::string& handheldPath, const std::vector<unsigned char>& bytes) {
    std::ofstream out(hostPath(handheldPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TestDeviceRoot::putFolder(const std::string& handheldPath) { fs::create_directory(hostPath(handheldPath)); }

// remove_all accepts a missing path and also clears a folder that putFolder placed there.
void TestDeviceRoot::removeImages() {
    fs::remove_all(hostPath(primaryImagePath));
    fs::remove_all(hostPath(secondaryImagePath));
}

// A log that does not exist yet reads as no lines.
std::vector<std::string> TestDeviceRoot::platformLog() const {
    std::vector<std::string> lines;
    std::ifstream in(hostPath(facts::platformLog));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool TestDeviceRoot::logHasLineStartingWith(const std::string& prefix) const {
    // A line shorter than the prefix is compared whole and does not match.
    for (const std::string& line : platformLog())
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

void TestDeviceRoot::clearPlatformLog() { fs::remove(hostPath(facts::platformLog)); }

std::vector<unsigned char> TestDeviceRoot::window() const {
    std::ifstream in(hostPath(facts::windowFile), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool TestDeviceRoot::windowIsAllZero() const {
    std::vector<unsigned char> bytes = window();
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

// In place: the window stays mapped in the test process.
void TestDeviceRoot::zeroWindow() { writeAt(hostPath(facts::windowFile), 0, std::vector<unsigned char>(windowSize)); }
