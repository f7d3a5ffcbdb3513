// The two pictures and the icon read back from the program: form, and a rough
// look at the content so that the pictures cannot be swapped or blank.
#include "pc/tests/resources/ProgramModule.h"
#include "pc/res/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// IDB_LEDS is also the number that the completion dialog's picture control refers to.
static_assert(IDB_LEDS == 131 && IDB_FULL_RESET == 134 && IDR_MAINFRAME == 128, "picture identifiers");

namespace {

const int kWidth = 140, kHeight = 210;
// Rows of a bitmap are padded to a multiple of 4 bytes. Here 140 * 3 = 420 already is one, so (420
// + 3) & ~3 gives 420 and there is no padding; the formula matters if the width changes.
const size_t kStride = (kWidth * 3 + 3) & ~3;

// A bitmap resource has no file header, so the info header stands at offset 0. Bytes too short for
// it give a header of zeros, which fails the callers' checks instead of being read past the end.
BITMAPINFOHEADER headerOf(const std::string& bytes) {
    BITMAPINFOHEADER h{};
    if (bytes.size() >= sizeof h)
        std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

void expectPictureForm(const std::string& bytes) {
    BITMAPINFOHEADER h = headerOf(bytes);
    EXPECT_EQ(h.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(h.biWidth, kWidth);
    EXPECT_EQ(h.biHeight, kHeight); // bottom-up, as a bitmap file stores it
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h.biClrUsed, 0u);
    // 40 + 420 * 210 = 88240 bytes.
    EXPECT_EQ(bytes.size(), sizeof h + kStride * kHeight); // no palette, nothing after the pixels
}

// The classes overlap: a red pixel is also counted as coloured.
struct Counts {
    int coloured = 0, red = 0, green = 0, amber = 0, dark = 0, light = 0;
};

Counts countPixels(const std::string& bytes) {
    Counts n;
    // Short data leaves the counts at zero, which fails the minimum counts in both picture tests.
    if (bytes.size() < sizeof(BITMAPINFOHEADER) + kStride * kHeight)
        return n;
    const unsigned char* rows = reinterpret_cast<const unsigned char*>(bytes.data()) + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = rows + y * kStride + x * 3;
            // Pixels are stored blue, green, red.
            int b = p[0], g = p[1], r = p[2];
            n.coloured += r != g || g != b;
            n.red += r > 180 && g < 80 && b < 80;
            n.green += g > 160 && r < 120 && b < 120;
            // The bounds on green separate amber from red: red 220, green 150, blue 40 counts as
            // amber, while the same pixel with green 60 counts as red.
            n.amber += r > 200 && g > 110 && g < 200 && b < 80;
            n.dark += r < 64 && g < 64 && b < 64;
            n.light += r > 192 && g > 192 && b > 192;
        }
    return n;
}

} // namespace

TEST(Pictures, LedPhotographIsA24BitColourPictureWithARedRingAndBothLeds) {
    std::string bytes = resourceBytes(RT_BITMAP, IDB_LEDS);
    expectPictureForm(bytes);
    Counts n = countPixels(bytes);
    EXPECT_GT(n.red, 100); // the ring
    EXPECT_GT(n.green, 4); // the green LED
    EXPECT_GT(n.amber, 4); // the amber LED
}

TEST(Pictures, FullResetDrawingIsBlackOnWhite) {
    std::string bytes = resourceBytes(RT_BITMAP, IDB_FULL_RESET);
    expectPictureForm(bytes);
    Counts n = countPixels(bytes);
    // No coloured pixel means that red, green and blue are equal everywhere, so the drawing is
    // pure grey scale.
    EXPECT_EQ(n.coloured, 0);
    // More than half the area, 14700 of 29400 pixels, must be light. A blank white picture would
    // pass this but fail the count of dark ones.
    EXPECT_GT(n.light, kWidth * kHeight / 2);
    EXPECT_GT(n.dark, 500);
}

TEST(Pictures, BothPicturesLoadAtTheirOwnSize) {
    for (WORD id : {WORD(IDB_LEDS), WORD(IDB_FULL_RESET)}) {
        // Sizes of 0 without LR_DEFAULTSIZE keep the stored size. LR_CREATEDIBSECTION keeps the 24
        // bits per pixel, which would otherwise be converted to suit the display.
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageW(programModule(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr) << id;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, kWidth);
        EXPECT_EQ(info.bmHeight, kHeight);
        EXPECT_EQ(info.bmBitsPixel, 24);
        DeleteObject(bitmap);
    }
}

TEST(Pictures, IconIsOne32By32ImageWith256Colours) {
#pragma pack(push, 2)
    // The stored layout is packed to 2 bytes: 6 for the header and 14 for an entry. With default
    // packing the entry would be padded to 16 and the size check below would fail.
    struct GroupHeader {
        WORD reserved, type, count;
    };
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    std::string group = resourceBytes(RT_GROUP_ICON, IDR_MAINFRAME);
    // 20 bytes leave room for exactly one entry.
    ASSERT_EQ(group.size(), sizeof(GroupHeader) + sizeof(GroupEntry));
    GroupHeader header;
    GroupEntry entry;
    std::memcpy(&header, group.data(), sizeof header);
    std::memcpy(&entry, group.data() + sizeof header, sizeof entry);
    EXPECT_EQ(header.type, 1);
    EXPECT_EQ(header.count, 1);
    EXPECT_EQ(entry.width, 32);
    EXPECT_EQ(entry.height, 32);
    EXPECT_EQ(entry.colours, 0); // 0 means 256
    EXPECT_EQ(entry.bitCount, 8);

    // The group only lists its images; the pixels are in a separate RT_ICON resource, found by the
    // entry's id.
    BITMAPINFOHEADER image = headerOf(resourceBytes(RT_ICON, entry.id));
    EXPECT_EQ(image.biWidth, 32);
    EXPECT_EQ(image.biHeight, 64); // colour and mask
    EXPECT_EQ(image.biBitCount, 8);

    HICON icon = static_cast<HICON>(
        LoadImageW(programModule(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    if (icon)
        DestroyIcon(icon);
}
