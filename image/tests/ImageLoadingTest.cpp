/*
 * Runs loadImageFile() on real files and checks both the verdict and the byte count it reports.
 * The fixture gives each test a temporary folder, and place() rewrites the image file there for
 * each case. Every load is followed by a look at the lowest free descriptor, which shows whether
 * the loader closed what it opened, on failing paths too. The last test checks the message texts
 * without any file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/ImageLoading.h"
#include "tests/support/image/TestImages.h"

namespace fs = std::filesystem;

namespace {

// open() returns the lowest unused number, so the same result before and after a load means that
// no descriptor was left open.
int lowestFreeDescriptor() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

// A folder of its own for each test, with the image file in it.
class ImageLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "romwright-image-XXXXXX").string();
        // mkdtemp() replaces the X's in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / facts::imageFileName).string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes the first length bytes, replacing the former content; length must not exceed
    // bytes.size().
    void place(const std::vector<unsigned char>& bytes, std::size_t length) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
    }

    fs::path folder;
    std::string path;
};

} // namespace

TEST_F(ImageLoadingTest, ChecksRunInOrderAndTheFirstFailureDecides) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::size_t length;
        ImageCheck expected;
        int byteCount;
    };
    auto longer = makeTestImage(2);
    // The one read stops at 16 MiB, so the 4096 extra bytes reach neither the count nor the
    // checks.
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
    const int freeDescriptor = lowestFreeDescriptor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh zeroed buffer for each case. With the valid image still in it, the 0xF40000-byte
        // case would find model 2 and a matching sum beyond its end, and be accepted.
        std::vector<unsigned char> buffer(fullImageSize);
        place(c.bytes, c.length);
        ImageLoadResult result = loadImageFile(path.c_str(), buffer.data());
        EXPECT_EQ(result.check, c.expected);
        EXPECT_EQ(result.byteCount, c.byteCount);
        EXPECT_EQ(lowestFreeDescriptor(), freeDescriptor) << "the file was left open";
    }
}

// A regular file whose one read fails: the count is -1 and the size rule fails it.
TEST_F(ImageLoadingTest, ReadErrorFailsTheSizeRule) {
    const int freeDescriptor = lowestFreeDescriptor();
    std::vector<unsigned char> buffer(fullImageSize);
    // On Linux this passes for a regular file, so keepImageFile() keeps it, but reading at offset
    // 0 means reading address 0 of the process, which is not mapped, and fails.
    ImageLoadResult result = loadImageFile("/proc/self/mem", buffer.data());
    EXPECT_EQ(result.check, ImageCheck::BadSize);
    EXPECT_EQ(result.byteCount, -1);
    EXPECT_EQ(lowestFreeDescriptor(), freeDescriptor);
}

// What a read could block on counts as a file that cannot be opened; a folder
// opens, its read fails, and the size rule judges that. /dev/zero would read
// as 16 MiB of zeros if it were kept.
TEST_F(ImageLoadingTest, WhatCouldBlockIsNotOpenedAndAFolderIsRead) {
    struct Case {
        const char* name;
        std::string path;
        ImageCheck expected;
        int byteCount;
    };
    place(makeTestImage(2), fullImageSize);
    const std::string fifoPath = (folder / "fifo").string();
    // No writer ever opens this FIFO. A plain blocking open for reading would wait for one and
    // hang the test; imageOpenFlags makes open() return at once, and the file type is then
    // refused.
    ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
    // The count tells the two kinds of failure apart: -1 when the file was kept and its read
    // failed, 0 when nothing was read because it was not opened or not kept.
    const Case cases[] = {
        {"regular file", path, ImageCheck::Accepted, 0x1000000},
        {"folder", folder.string(), ImageCheck::BadSize, -1},
        {"FIFO", fifoPath, ImageCheck::NotFound, 0},
        {"character device", "/dev/zero", ImageCheck::NotFound, 0},
        {"missing", (folder / "missing").string(), ImageCheck::NotFound, 0},
    };
    const int freeDescriptor = lowestFreeDescriptor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> buffer(fullImageSize);
        ImageLoadResult result = loadImageFile(c.path.c_str(), buffer.data());
        EXPECT_EQ(result.check, c.expected);
        EXPECT_EQ(result.byteCount, c.byteCount);
        EXPECT_EQ(lowestFreeDescriptor(), freeDescriptor);
    }
}

// Size and checksum failures share one text, so only the ImageCheck value can tell them apart.
TEST(ImageCheckMessage, DamagedCoversSizeAndChecksum) {
    EXPECT_STREQ(imageCheckMessage(ImageCheck::BadSize), "Image file for updating are \ndamaged.");
    EXPECT_STREQ(imageCheckMessage(ImageCheck::BadChecksum), "Image file for updating are \ndamaged.");
    EXPECT_STREQ(imageCheckMessage(ImageCheck::WrongModel), "Image file for updating are \nnot for QV-7300.");
}
