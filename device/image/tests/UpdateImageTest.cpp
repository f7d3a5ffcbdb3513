#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ImageChecksum.h"
#include "TestImages.h"
#include "UpdateImage.h"

namespace fs = std::filesystem;

namespace {

// Both places relative to the device root.
const char* const primaryPath = facts::primaryImagePath + 1;
const char* const secondaryPath = facts::secondaryImagePath + 1;

// A device root of its own for each test, named to the device code through
// the environment as the simulator names it.
class UpdateImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "romwright-image-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        setenv("ROMWRIGHT_DEVICE_ROOT", root.c_str(), 1);
        clearImageBuffer();
    }
    void TearDown() override {
        closeImageFile();
        unsetenv("ROMWRIGHT_DEVICE_ROOT");
        fs::remove_all(root);
    }

    void place(const char* where, const std::vector<unsigned char>& bytes, std::size_t length) {
        fs::path path = root / where;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
    }
    void place(const char* where, const std::vector<unsigned char>& bytes) { place(where, bytes, bytes.size()); }

    fs::path root;
};

} // namespace

TEST_F(UpdateImageTest, ChecksRunInOrderAndTheFirstFailureDecides) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::size_t length;
        ImageCheck expected;
        int byteCount;
    };
    auto longer = makeTestImage(2);
    longer.resize(fullImageSize + 4096, 0xA5);
    const Case cases[] = {
        {"valid 16 MiB", makeTestImage(2), fullImageSize, ImageCheck::Accepted, 0x1000000},
        // Ends before the record, so the zero-filled buffer gives model 0.
        {"0xF40000 bytes", makeTestImage(2), shortImageSize, ImageCheck::WrongModel, 0xF40000},
        {"one byte short", makeTestImage(2), fullImageSize - 1, ImageCheck::BadSize, 0xFFFFFF},
        {"empty", makeTestImage(2), 0, ImageCheck::BadSize, 0},
        {"longer than 16 MiB", longer, longer.size(), ImageCheck::Accepted, 0x1000000},
        {"checksum one off", makeTestImage(2, 1), fullImageSize, ImageCheck::BadChecksum, 0x1000000},
        {"model 3 and checksum off", makeTestImage(3, 1), fullImageSize, ImageCheck::WrongModel, 0x1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearImageBuffer();
        place(secondaryPath, c.bytes, c.length);
        ImageLoadResult result = loadUpdateImage();
        EXPECT_EQ(result.check, c.expected);
        EXPECT_EQ(result.byteCount, c.byteCount);
        EXPECT_EQ(imageFileDescriptor, -1);
    }
}

TEST_F(UpdateImageTest, FieldsAreReadFromTheBuffer) {
    auto image = makeTestImage(2, 5);
    place(primaryPath, image);
    loadUpdateImage();
    EXPECT_EQ(imageModelCode(), 2);
    EXPECT_EQ(imageStoredChecksum(), static_cast<unsigned short>(imageChecksum() + 5));
    EXPECT_EQ(imageChecksum(), checksumOfImage(image.data()));
}

TEST_F(UpdateImageTest, NoFileAtEitherPlaceIsNotFound) {
    ImageLoadResult result = loadUpdateImage();
    EXPECT_EQ(result.check, ImageCheck::NotFound);
    EXPECT_STREQ(imageCheckMessage(result.check), "Image file is not Found.");
}

TEST_F(UpdateImageTest, FirstPlaceWinsWhenBothHoldAFile) {
    place(primaryPath, makeTestImage(3));
    place(secondaryPath, makeTestImage(2));
    EXPECT_EQ(loadUpdateImage().check, ImageCheck::WrongModel);

    fs::remove(root / primaryPath);
    clearImageBuffer();
    EXPECT_EQ(loadUpdateImage().check, ImageCheck::Accepted);
}

// A regular file whose one read fails: the count is -1 and the size rule fails it.
TEST_F(UpdateImageTest, ReadErrorFailsTheSizeRule) {
    ImageLoadResult result = loadImageFile("/proc/self/mem");
    EXPECT_EQ(result.check, ImageCheck::BadSize);
    EXPECT_EQ(result.byteCount, -1);
    EXPECT_EQ(imageFileDescriptor, -1);
}

// Anything but a regular file cannot be opened as the image, so the next place
// is tried. A FIFO without a writer would block a plain open for ever; a hang
// here ends in the test's time limit.
TEST_F(UpdateImageTest, OnlyARegularFileCountsAsAnImage) {
    enum Kind { nothing, fifo, folder, goodImage };
    struct Case {
        const char* name;
        Kind first;
        Kind second;
        ImageCheck expected;
    };
    const Case cases[] = {
        {"FIFO first, nothing second", fifo, nothing, ImageCheck::NotFound},
        {"FIFO first, a good image second", fifo, goodImage, ImageCheck::Accepted},
        {"nothing first, FIFO second", nothing, fifo, ImageCheck::NotFound},
        {"folder first, a good image second", folder, goodImage, ImageCheck::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearImageBuffer();
        const std::pair<const char*, Kind> places[] = {{primaryPath, c.first}, {secondaryPath, c.second}};
        for (const auto& place : places) {
            fs::path path = root / place.first;
            fs::remove_all(path);
            fs::create_directories(path.parent_path());
            if (place.second == fifo)
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            else if (place.second == folder)
                fs::create_directory(path);
            else if (place.second == goodImage)
                this->place(place.first, makeTestImage(2));
        }
        EXPECT_EQ(loadUpdateImage().check, c.expected);
        EXPECT_EQ(imageFileDescriptor, -1);
    }
}

TEST_F(UpdateImageTest, OpeningAgainClosesTheImageOpenBefore) {
    place(secondaryPath, makeTestImage(2));
    std::string path = (root / secondaryPath).string();
    int first = openImageFile(path.c_str());
    ASSERT_GE(first, 0);
    int second = openImageFile(path.c_str());
    ASSERT_GE(second, 0);
    EXPECT_EQ(second, first) << "the first descriptor was freed, so open reuses it";
    EXPECT_EQ(openImageFile((root / "missing").c_str()), -1);
    EXPECT_EQ(imageFileDescriptor, -1);
}

TEST(ImageCheckMessage, DamagedCoversSizeAndChecksum) {
    EXPECT_STREQ(imageCheckMessage(ImageCheck::BadSize), "Image file for updating are \ndamaged.");
    EXPECT_STREQ(imageCheckMessage(ImageCheck::BadChecksum), "Image file for updating are \ndamaged.");
    EXPECT_STREQ(imageCheckMessage(ImageCheck::WrongModel), "Image file for updating are \nnot for QV-7300.");
}
