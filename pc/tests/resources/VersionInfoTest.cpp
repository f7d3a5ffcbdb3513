// The version information read back from the program file.
#include "pc/tests/resources/ProgramModule.h"
#include "pc/tests/resources/VersionBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The whole expected table: the last test looks up each name through the Windows API and then
// compares the raw block with this map, so an added or dropped string must be changed here too.
const std::map<std::wstring, std::wstring> kStrings = {
    {L"CompanyName", L""},
    {L"FileDescription", L"romwright MFC Application"},
    {L"FileVersion", L"1, 0, 0, 1"},
    {L"InternalName", L"romwright"},
    {L"LegalTrademarks", L""},
    {L"OriginalFilename", L"romwright.EXE"},
    {L"ProductName", L"romwright Application"},
    {L"ProductVersion", L"1, 0, 0, 1"},
};

// Empty when either call fails, which the tests assert on first. The pointers that VerQueryValueW
// gives point into this buffer, so it must outlive them.
std::vector<char> fileVersionInfo() {
    std::wstring path = programPath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        info.clear();
    return info;
}

} // namespace

TEST(VersionInfo, FixedPartIsVersion1_0_0_1ForA32BitWindowsApplication) {
    std::vector<char> info = fileVersionInfo();
    ASSERT_FALSE(info.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two parts of the version, the high word first: 0x00010000 is 1.0 and
    // 0x00000001 is 0.1, together 1.0.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(VersionInfo, OneUsEnglishUnicodeTranslation) {
    std::vector<char> info = fileVersionInfo();
    ASSERT_FALSE(info.empty());
    WORD* pair = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pair), &length));
    // One language and code page pair is two WORDs, 4 bytes; a second translation would make it 8.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(pair[0], 0x0409);
    // 1200 is 0x04B0, so the pair 0x0409 and 1200 spells the block name 040904B0 queried below.
    EXPECT_EQ(pair[1], 1200);
}

TEST(VersionInfo, StringsAreExactlyAsGiven) {
    std::vector<char> info = fileVersionInfo();
    ASSERT_FALSE(info.empty());
    for (const auto& [name, expected] : kStrings) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        std::wstring query = L"\\StringFileInfo\\040904B0\\" + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value) {
            std::wstring text(value, length);
            // The length may count the closing NUL, which the expected text does not have.
            while (!text.empty() && text.back() == L'\0')
                text.pop_back();
            EXPECT_EQ(text, expected);
        } else {
            // An empty string may be reported as no value at all, so a failed query is accepted
            // only where nothing was expected.
            EXPECT_TRUE(expected.empty()) << "value missing";
        }
    }

    // The raw block: one string table, these values and nothing else.
    VersionStrings blocks;
    ASSERT_TRUE(readVersionStrings(resourceBytes(RT_VERSION, 1), blocks));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks.begin()->first, L"040904B0");
    // Equality of the maps also fails on a name that kStrings lacks, which the queries above could
    // not notice.
    EXPECT_EQ(blocks.begin()->second, kStrings);
}
