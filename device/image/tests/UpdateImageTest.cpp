#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/ImageChecksum.h"
#include "tests/support/image/TestImages.h"
#include "device/image/UpdateImage.h"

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

    // Bound by its name from inside its folder: under a long TMPDIR the whole
    // path would not fit in sun_path, and a cut one puts the socket elsewhere.
    static void bindUnixSocket(const fs::path& path, std::vector<int>& sockets) {
        const std::string name = path.filename().string();
        sockaddr_un address = {};
        ASSERT_LT(name.size(), sizeof address.sun_path);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        const fs::path before = fs::current_path();
        fs::current_path(path.parent_path());
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        fs::current_path(before);
        ASSERT_EQ(bound, 0) << path;
        ASSERT_TRUE(fs::is_socket(path)) << path;
    }

    // As at start-up: a short read must not see an earlier image.
    static void clearImageBuffer() { std::memset(imageBuffer, 0, sizeof imageBuffer); }

    fs::path root;
};

} // namespace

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

// What a read could block on cannot be opened as the image, so the next place
// is tried; a folder is opened and read, and its failed read is a damaged
// image. A FIFO without a writer would block a plain open for ever; a hang
// here ends in the test's time limit. No link is followed, inside the root or
// out of it, and a file with a second name (which may lie outside) is refused
// as a link out is. A file past 2 GiB opens on every build and is read to its
// first 16 MiB.
TEST_F(UpdateImageTest, WhatCouldBlockIsNotOpenedAndAFolderIsRead) {
    enum Kind { nothing, fifo, socket, folder, goodImage, hardLinkOut, linkInside, longSparseImage };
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
        {"socket first, a good image second", socket, goodImage, ImageCheck::Accepted},
        {"folder first, a good image second", folder, goodImage, ImageCheck::BadSize},
        {"nothing first, folder second", nothing, folder, ImageCheck::BadSize},
        {"a hard link to a good image outside first, nothing second", hardLinkOut, nothing, ImageCheck::NotFound},
        {"a link to a good image inside the root, at both places", linkInside, linkInside, ImageCheck::NotFound},
        {"2 GiB + 1 whose first 16 MiB are a good image", longSparseImage, nothing, ImageCheck::Accepted},
    };
    const fs::path outside = root.string() + "-outside";
    const fs::path inside = root / "good-image";
    const std::vector<unsigned char> good = makeTestImage(2);
    place("good-image", good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearImageBuffer();
        const std::pair<const char*, Kind> places[] = {{primaryPath, c.first}, {secondaryPath, c.second}};
        std::vector<int> sockets;
        for (const auto& place : places) {
            fs::path path = root / place.first;
            fs::remove_all(path);
            fs::create_directories(path.parent_path());
            if (place.second == fifo)
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            else if (place.second == socket)
                ASSERT_NO_FATAL_FAILURE(bindUnixSocket(path, sockets));
            else if (place.second == folder)
                fs::create_directory(path);
            else if (place.second == goodImage)
                this->place(place.first, good);
            else if (place.second == linkInside)
                fs::create_symlink(fs::relative(inside, path.parent_path()), path);
            else if (place.second == hardLinkOut) {
                fs::remove(outside);
                fs::copy_file(inside, outside);
                fs::create_hard_link(outside, path);
            } else if (place.second == longSparseImage) {
                this->place(place.first, good);
                fs::resize_file(path, (std::uintmax_t(1) << 31) + 1);
            }
        }
        ImageLoadResult result = loadUpdateImage();
        EXPECT_EQ(result.check, c.expected);
        if (c.expected == ImageCheck::BadSize) {
            EXPECT_EQ(result.byteCount, -1) << "the folder's read failed";
        }
        EXPECT_EQ(imageFileDescriptor, -1);
        for (int fd : sockets)
            ::close(fd);
    }
    fs::remove(outside);
}

TEST_F(UpdateImageTest, OpeningAgainClosesTheImageOpenBefore) {
    place(secondaryPath, makeTestImage(2));
    int first = openImageFile(facts::secondaryImagePath);
    ASSERT_GE(first, 0);
    int second = openImageFile(facts::secondaryImagePath);
    ASSERT_GE(second, 0);
    EXPECT_EQ(second, first) << "the first descriptor was freed, so open reuses it";
    EXPECT_EQ(openImageFile("/missing"), -1);
    EXPECT_EQ(imageFileDescriptor, -1);
}
