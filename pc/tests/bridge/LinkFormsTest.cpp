#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pc/link/AppPath.h"
#include "pc/link/BridgeProtocol.h"
#include "pc/link/windows/DeviceLink.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"

namespace {

// sin_addr is kept in network order, so its bytes in memory run from the first address number to
// the last.
const unsigned char* addressBytesOf(const sockaddr_in& to) {
    return reinterpret_cast<const unsigned char*>(&to.sin_addr);
}

} // namespace

TEST(DeviceAddress, NewLinkIsTheDockedHandheld) {
    CDeviceLink link;
    EXPECT_EQ(link.AddressText(), "192.168.129.201");
    sockaddr_in to = link.BridgeAddress();
    const unsigned char* bytes = addressBytesOf(to);
    EXPECT_EQ(to.sin_family, AF_INET);
    EXPECT_EQ(to.sin_port, htons(facts::bridgePort));
    // 0xC0, 0xA8, 0x81 and 0xC9 are 192, 168, 129 and 201.
    EXPECT_EQ(bytes[0], 0xC0);
    EXPECT_EQ(bytes[1], 0xA8);
    EXPECT_EQ(bytes[2], 0x81);
    EXPECT_EQ(bytes[3], 0xC9);
}

TEST(DeviceAddress, NumberAbove255IsWholeInTextButLow8BitsInTheSocketAddress) {
    CDeviceLink link;
    link.m_nAddr2 = 300;
    // 300 - 256 and 556 - 512 both leave 44, the byte expected twice below.
    link.m_nAddr4 = 556;
    EXPECT_EQ(link.AddressText(), "192.300.129.556");
    sockaddr_in to = link.BridgeAddress();
    EXPECT_EQ(addressBytesOf(to)[1], 44);
    EXPECT_EQ(addressBytesOf(to)[3], 44);
}

// The program directory is the program file's folder in the form callers
// append "\\name" to: no trailing backslash, whatever the path looks like.
TEST(ProgramDir, ParentOfTheProgramFileHasNoTrailingBackslash) {
    struct Case {
        const wchar_t* path;
        const wchar_t* dir;
    };
    const Case cases[] = {
        {L"C:\\Tools\\romwright.exe", L"C:\\Tools"},
        {L"C:\\Program Files\\Tavrin\\romwright.exe", L"C:\\Program Files\\Tavrin"},
        {L"C:\\romwright.exe", L"C:"},
        {L"\\\\server\\share\\romwright.exe", L"\\\\server\\share"},
        {L"romwright.exe", L""},
        {L"C:\\\u0141\u00f3d\u017a\\romwright.exe", L"C:\\\u0141\u00f3d\u017a"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that the bare file name has to empty it.
        std::wstring dir = L"left over";
        GetParentPath(c.path, dir);
        EXPECT_EQ(dir, std::wstring(c.dir)) << "path: " << utf8(c.path);
    }
}

TEST(ProgramDir, RunningProgramFindsItsOwnFolder) {
    wchar_t file[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, file, MAX_PATH);
    std::wstring expected;
    GetParentPath(std::wstring(file, n), expected);
    CAppPath path;
    // Without this, two empty strings would pass as equal.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(path.GetProgramDir(), expected) << "command line: " << GetCommandLineA();
}

TEST(EscapeArgument, OnlySpacesAreEscaped) {
    struct Case {
        const char* argument;
        const char* escaped;
    };
    // The last row shows that an existing "&0x20;", a lone '&' and a tab pass through unchanged.
    const Case cases[] = {
        {"/home/root/My Documents/a b.ipk", "/home/root/My&0x20;Documents/a&0x20;b.ipk"},
        {"  ", "&0x20;&0x20;"},
        {"", ""},
        {"a&0x20;b&c\td", "a&0x20;b&c\td"},
    };
    for (const Case& c : cases) {
        std::string argument = c.argument;
        EscapeArgument(argument);
        EXPECT_EQ(argument, c.escaped) << "argument: " << c.argument;
    }
}

TEST(PasswordLine, ControlCharactersCannotGoIntoThePassLine) {
    struct Case {
        std::string password;
        bool oneLine;
    };
    // A line break would end the PASS line and let the rest go out as a command. Bytes such as
    // 0xE9 are allowed although they are negative as signed char. The explicit length 3 keeps the
    // NUL, where a plain literal would stop at "a".
    const Case cases[] = {
        {"tavrin", true},         {"harbour 7", true}, {"", true},      {"\xE9t\xE9", true},
        {"a\nCALL x y z", false}, {"a\rb", false},     {"a\tb", false}, {std::string("a\0b", 3), false},
        {"a\x7F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOneLinePassword(c.password), c.oneLine) << "password: " << c.password;
}
