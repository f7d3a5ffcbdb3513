/*
 * Captures part of the screen and writes it as a PNG without an image library. saveWindowPng waits
 * for painting and passes the window's rectangle to saveScreenAreaPng, which repeats screenPixels
 * until the picture holds still and gives the result to writePng. An empty pixel vector means a
 * failed capture, and then no file is written.
 */
#include "tests/support/uidriver/WindowPng.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/uidriver/UiDriver.h"

namespace {

// Inverting at both ends lets calls be chained: an earlier result passed as crc continues over the
// next bytes, and 0 starts afresh.
uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction gives all ones for a set low bit and 0 otherwise, so the polynomial is
        // applied only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Highest byte first, as PNG and zlib's checksum require: 13 becomes 00 00 00 0D.
void put32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    // Noted after the length is written, since the CRC covers type and body but not the length.
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(&out[typeAt], out.size() - typeAt, 0));
}

// zlib data in stored blocks: no compressor needed, and every reader takes it.
std::vector<unsigned char> storedZlib(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> out = {0x78, 0x01};
    size_t at = 0;
    // Runs at least once, so empty input still gets its final block.
    do {
        // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465.
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        // 1 marks the last block. Length and complement follow, low byte first: 4465 is 0x1171,
        // written 71 11 8E EE.
        out.push_back(at + n == raw.size() ? 1 : 0);
        out.push_back(static_cast<unsigned char>(n & 0xFF));
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(~n & 0xFF));
        out.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    // Adler-32 over the raw bytes, not the blocks. A single byte 5 gives a = 6 and b = 6, stored
    // as 0x00060006.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

// Expects positive sizes and four bytes per pixel with no padding between rows.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& bgra) {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + width * 3));
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type, 0 for unfiltered; hence the 1 + width * 3
        // reserved.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
            // Windows stores blue first and PNG wants red first; the fourth byte is dropped.
            raw.push_back(p[2]);
            raw.push_back(p[1]);
            raw.push_back(p[0]);
        }
    }
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", storedZlib(raw));
    chunk(png, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // data may fail only then.
    return std::fclose(file) == 0 && written;
}

} // namespace

bool saveWindowPng(HWND window, const std::string& path) {
    // The picture shows what the test just changed once the window has painted it.
    RECT rect;
    return waitPainted(window) && ::GetWindowRect(window, &rect) && saveScreenAreaPng(rect, path);
}

namespace {

// The screen's pixels inside rect, 32 bits each, top row first; empty when the
// screen could not be read.
std::vector<unsigned char> screenPixels(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return {};
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made to match the screen, because a new memory context holds a monochrome bitmap.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    // Kept to take the bitmap out of the context again, which GetDIBits requires before it reads.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    bool copied = ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
    ::SelectObject(memory, old);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits rows need no padding, which writePng's indexing relies on.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    bool read = copied && ::GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) == height;
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    if (!read)
        pixels.clear();
    return pixels;
}

} // namespace

bool saveScreenAreaPng(const RECT& rect, const std::string& path) {
    // A window that has painted may not be on the screen yet: under Wine what
    // it drew reaches the display a little later. The picture is taken once
    // two looks in a row agree, or the newest after a while.
    std::vector<unsigned char> pixels = screenPixels(rect);
    // Gives up after 20 looks, about two seconds plus the captures.
    for (int look = 0; look < 20 && !pixels.empty(); ++look) {
        ::Sleep(100);
        std::vector<unsigned char> again = screenPixels(rect);
        const bool still = again == pixels;
        // Keeps the newer picture even if it differs. If that capture failed, pixels is now empty
        // and the loop ends in false.
        pixels.swap(again);
        if (still)
            break;
    }
    return !pixels.empty() && writePng(path, rect.right - rect.left, rect.bottom - rect.top, pixels);
}

std::string artifactPath(const std::string& name) {
    // Creates only the last folder of the path; the result is ignored because the folder may
    // already exist.
    std::string folder = ROMWRIGHT_TEST_ARTIFACTS;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\" + name;
}
