/*
 * Takes a single picture of the screen area a window occupies and writes it as a PNG. The pixels
 * go from a GDI bitmap into RGB rows, through storedZlib into one IDAT chunk, and then to disk in
 * one write. It does not wait for the window to paint, so a caller that has just changed something
 * must wait first.
 */
#include "Screenshot.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// With the default crc this starts a new checksum; the nine characters "123456789" give
// 0xCBF43926.
uint32_t crc32Of(const unsigned char* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG numbers, and the checksum that ends a zlib stream, have the highest byte first: 640 becomes
// 00 00 02 80.
void putBigEndian(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
    putBigEndian(out, static_cast<uint32_t>(body.size()));
    // Type and body are joined because the checksum runs over both, though the length above counts
    // only the body. type must point to at least four characters.
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBigEndian(out, crc32Of(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) blocks: plain to write, and any PNG
// reader takes it.
std::vector<unsigned char> storedZlib(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> out = {0x78, 0x01};
    size_t pos = 0;
    // Testing at the end gives empty input its one final block. 65536 bytes make two blocks, of
    // 65535 and 1, and only the second is marked last.
    do {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<unsigned char>(n & 0xFF));
        out.push_back(static_cast<unsigned char>(n >> 8));
        // The inverted length lets a reader check the block header.
        out.push_back(static_cast<unsigned char>(~n & 0xFF));
        out.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
        out.insert(out.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 over raw, not over the blocks. b adds up the successive values of a, so byte order
    // counts: the bytes 1, 2 give a = 4 and b = 6, stored as 0x00060004.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(out, (b << 16) | a);
    return out;
}

} // namespace

bool saveWindowPng(HWND hWnd, const std::string& path) {
    RECT rect;
    if (!GetWindowRect(hWnd, &rect))
        return false;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // An empty rectangle is turned away before any GDI object exists, so this return has nothing
    // to release.
    if (width <= 0 || height <= 0)
        return false;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BOOL copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first, as PNG wants
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    int rows = GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Tested only after the cleanup, so a failed copy leaks no GDI object. Fewer rows than asked
    // for also count as failure.
    if (!copied || rows != height)
        return false;

    std::vector<unsigned char> raw;
    // Each row takes one filter byte and three bytes per pixel: 1921 bytes at a width of 640.
    raw.reserve(static_cast<size_t>(width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        const unsigned char* row = &pixels[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            // Blue, green, red in the bitmap become red, green, blue here; the fourth byte is
            // skipped.
            raw.push_back(row[x * 4 + 2]);
            raw.push_back(row[x * 4 + 1]);
            raw.push_back(row[x * 4 + 0]);
        }
    }

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", storedZlib(raw));
    putChunk(png, "IEND", {});

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // The file is closed whether or not the write succeeded, and a failed close also gives false.
    return std::fclose(file) == 0 && written;
}
