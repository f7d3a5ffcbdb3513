#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "pc/link/windows/DeviceLink.h"
#include "cmake/SystemFacts.h"
#include "pc/link/ImageVersionProbe.h"
#include "tests/support/pc/TestEnvironment.h"
#include "tests/support/pc/UpdateImageBytes.h"
#include "image/VersionRecord.h"

namespace {

// Lays a record carrying version at the first place of an image file's bytes,
// under a tag of the test's choosing, over the one the writer made.
void putFirstRecord(std::string& bytes, unsigned short version, const char* tag = versionRecordTag) {
    // Copies a fixed number of bytes, so tag must supply versionRecordTagSize of them, and bytes
    // must already reach past the record, as nothing here makes it grow.
    std::memcpy(&bytes[versionRecordOffset], tag, versionRecordTagSize);
    // Low byte first: 0x0130 is stored as 0x30, 0x01.
    bytes[versionRecordOffset + recordVersionField] = static_cast<char>(version & 0xFF);
    bytes[versionRecordOffset + recordVersionField + 1] = static_cast<char>(version >> 8);
}

class ImageProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so no two tests of this fixture work on the same file.
        folder = makeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = folder + "\\" + facts::imageFileName;
    }

    int probe(unsigned short& version) {
        // A value no test expects, so a probe that leaves version untouched on failure is caught.
        version = 0xBEEF;
        return readImageVersionFile(wide(path), &version);
    }

    std::string folder;
    std::string path;
};

} // namespace

TEST_F(ImageProbeTest, RecordAtFirstPlaceWinsOverSecond) {
    // The two records carry different versions, so the result tells which one was read.
    std::string image = imageWithVersion(0x0105, fallbackRecordOffset);
    putFirstRecord(image, 0x0130);
    writeWholeFile(path, image);
    unsigned short version;
    EXPECT_EQ(probe(version), 0);
    EXPECT_EQ(version, 0x0130);
}

// Which place yields a version, by file length and what lies at each place.
TEST_F(ImageProbeTest, SecondPlaceWhenTheFirstYieldsNoRecord) {
    struct Case {
        const char* name;
        unsigned long length;
        const char* firstTag;
        bool secondRecord;
        int expected;
        unsigned short version;
    };
    // A first record that is cut off counts as none, even with its tag intact: at 16 or 23 bytes
    // past its start the answer is 0x0105 from the second place, not 0x0130. Tags are compared
    // with regard to case.
    const Case cases[] = {
        {"first tag differs", fullImageSize, "VELTA QV-series_", true, 0, 0x0105},
        {"first tag in other case", fullImageSize, "VELTA qv-series ", false, 1, 0},
        {"0xFF4000 + 16 bytes", versionRecordOffset + 16, versionRecordTag, true, 0, 0x0105},
        {"first record cut off", versionRecordOffset + 23, versionRecordTag, true, 0, 0x0105},
        {"first record cut off, no second", versionRecordOffset + 23, versionRecordTag, false, 1, 0},
        {"0xF40000 bytes", shortImageSize, versionRecordTag, true, 1, 0},
        {"second record cut off", fallbackRecordOffset + 20, versionRecordTag, true, 1, 0},
        {"empty", 0, versionRecordTag, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = c.secondRecord ? imageWithVersion(0x0105, fallbackRecordOffset)
                                           : std::string(fullImageSize, '\0');
        putFirstRecord(image, 0x0130, c.firstTag);
        // Cut only after both records are laid, so a short length really removes record bytes.
        image.resize(c.length);
        writeWholeFile(path, image);
        unsigned short version;
        EXPECT_EQ(probe(version), c.expected);
        EXPECT_EQ(version, c.version);
    }
}

TEST_F(ImageProbeTest, MissingFileFails) {
    unsigned short version;
    EXPECT_EQ(probe(version), 1);
    EXPECT_EQ(version, 0);
}

TEST_F(ImageProbeTest, FileOpenForWritingElsewhereFails) {
    std::string image = imageWithVersion(0x0130);
    writeWholeFile(path, image);

    // This handle shares both reading and writing, so it would admit a reader; the failure comes
    // from the probe, whose own open does not put up with a writer.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    unsigned short version;
    EXPECT_EQ(probe(version), 1);
    EXPECT_EQ(version, 0);
    // Must come before the next open, which shares reading only and would fail while a writer
    // exists.
    CloseHandle(writer);

    // Another reader is no obstacle.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(probe(version), 0);
    EXPECT_EQ(version, 0x0130);
    CloseHandle(reader);
}

// The program's own probe reads "ospack.vrom" from its program directory.
TEST(DeviceLinkImageVersion, ReadsTheImageBesideTheProgram) {
    CDeviceLink link;
    // Built from the link's own directory, so the file lies exactly where ReadImageVersion looks.
    std::string path = utf8(link.m_path.GetProgramDir()) + "\\" + facts::imageFileName;
    std::string image = imageWithVersion(0x0130);
    writeWholeFile(path, image);

    unsigned short version = 0xBEEF;
    EXPECT_EQ(link.ReadImageVersion(&version), 0);
    EXPECT_EQ(version, 0x0130);

    unsigned char record[versionRecordSize];
    EXPECT_EQ(link.FindVersionRecord(reinterpret_cast<const unsigned char*>(image.data()), fullImageSize, record),
              TRUE);
    // This length ends just where the first place begins, so the record lies outside the bytes
    // that may be searched.
    EXPECT_EQ(link.FindVersionRecord(reinterpret_cast<const unsigned char*>(image.data()), versionRecordOffset, record),
              FALSE);

    // Leaves no image behind for other tests and sets up the missing-file case below.
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    version = 0xBEEF;
    EXPECT_EQ(link.ReadImageVersion(&version), 1);
    EXPECT_EQ(version, 0);
}
