// The string table read back from the program, text by text.
#include "pc/tests/resources/ProgramModule.h"
#include "pc/res/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The table below uses plain numbers, as the dialog tests do. These assertions keep the numbers
// and the names in step at compile time.
static_assert(IDS_SOCKETS_FAILED == 103 && IDS_TITLE == 104 && IDS_WELCOME == 105 && IDS_INSTRUCTIONS == 106 &&
                  IDS_DO_NOT_REMOVE == 107 && IDS_CHECKING == 108 && IDS_TRANSFERRING == 109 && IDS_INSTALLING == 110 &&
                  IDS_SETUP_DONE == 111 && IDS_FINISH_INTRO == 112 && IDS_COPY_FAILED == 113 &&
                  IDS_INSTALL_FAILED == 114 && IDS_CONNECT_FAILED == 115 && IDS_LED_WARNING == 116 &&
                  IDS_HARD_RESET == 117 && IDS_SYNC_RUNNING == 119 && IDS_PLEASE_WAIT == 120 && IDS_BAD_IMAGE == 123,
              "string identifiers");

namespace {

struct Entry {
    UINT id;
    const char* text;
};

// 103 and 105 are absent because they have tests of their own. Line feeds and spaces at the ends
// of a text are part of what is compared.
const Entry kTable[] = {
    {104, "FlashROM Update"},
    {106, "1) Close all applications on the Tavrin.\n"
          "2) Make sure you have at least 17MB of Internal Storage available on the Tavrin.\n"
          "3) Connect the Docking Station to your PC.\n"
          "4) Connect the AC Adapter to the back of the Docking Station.\n"
          "5) Place the Tavrin in the Docking Station.\n"
          "6) Confirm that your Tavrin is turned on and you are connected to your PC.\n"
          "7) Click the [Update] button to begin the update."},
    {107, "\n\nDo not operate or remove the Tavrin while updating the software."},
    {108, "** Checking the connection. **"},
    {109, "** Transferring data to the Tavrin. **"},
    {110, "** Installing the update program on the Tavrin. **"},
    {111, "Setup completed."},
    {112, "The FlashROM Update program will appear on the Tavrin. Read the information and "
          "accept the update.\n\n"},
    {113, "Unable to copy files to the Tavrin.\n"
          "Make sure you have at least 17MB of Internal Storage available on the Tavrin."},
    {114, "Unable to install the program on the Tavrin."},
    {115, "Unable to connect to the Tavrin."},
    {116, "While the update is in progress you will see the green and amber LED's turn on. \n\n"
          "DO NOT REMOVE THE TAVRIN FROM THE DOCKING STATION UNTIL THE GREEN LED LIGHT TURNS OFF, "
          "then click OK."},
    {117, "You must perform a hard reset by removing the Tavrin from the Docking Station.\n\n"
          "1) Slide the battery replacement switch on the rear side of the unit to the "
          "\"REPLACE BATTERY\" position.\n"
          "2) Open the battery compartment lid.\n"
          "3) Push the \"FULL RESET\" button on the lower right side of the battery compartment "
          "with the stylus."},
    {119, "Other Meridane for QV application is executing.\n"
          "After terminate the application, Start File Transfer again."},
    {120, "Please wait, this may take up to 5 minutes..."},
    {123, "Unable to read new ROM image."},
};

// The welcome text is split around the support address, which is tested by its form and not by its
// wording. The version placeholders stay as they are, since loading a string does not format it.
const char kWelcomeHead[] = "Welcome to the Flash ROM update program. Please check the ROM version\n"
                            " on your Tavrin to confirm that you do not already have version %x.%0x. You can check\n"
                            " this by opening the system info screen and viewing the version number at the bottom \n"
                            "of the version screen tab.\n\n"
                            "Prior to performing the ROM update, please back-up your installed applications,\n"
                            "settings and PIM  (address book, calendar and to-do) information. Please refer to\n";
const char kWelcomeTail[] = " for back-up / restore instructions.";

// The table's own text, straight from the resource (no copy, no conversion).
std::wstring storedText(UINT id) {
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself in the place
    // given as the buffer, hence the cast of the pointer's address. That text has no terminating
    // zero, so the returned length is needed to copy it.
    const wchar_t* text = nullptr;
    int length = LoadStringW(programModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

std::string ansiText(UINT id) {
    // LoadStringA converts to the ANSI code page and cuts off whatever does not fit in the buffer.
    char buffer[2048];
    int length = LoadStringA(programModule(), id, buffer, sizeof buffer);
    // A missing string has length 0 and gives an empty result, so it fails in the comparisons of
    // the callers.
    return std::string(buffer, length > 0 ? length : 0);
}

// Widens one character at a time without a code page, which is right for ASCII only.
std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

} // namespace

TEST(StringTable, EveryTextIsExactlyAsGiven) {
    for (const Entry& e : kTable) {
        SCOPED_TRACE(e.id);
        // The stored text and its ANSI conversion are both checked, as a program may load the
        // string through either form of the call.
        EXPECT_EQ(storedText(e.id), widen(e.text));
        EXPECT_EQ(ansiText(e.id), e.text);
    }
}

TEST(StringTable, WelcomeNamesASupportAddressUnderAnExampleDomain) {
    std::string text = ansiText(IDS_WELCOME);
    std::string head = kWelcomeHead, tail = kWelcomeTail;
    // Must hold before the subtractions below: the sizes are unsigned, and a shorter text would
    // wrap around to a huge length. Being strictly greater also means that the address is not
    // empty.
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    std::string address = text.substr(head.size(), text.size() - head.size() - tail.size());
    // A space, line feed or percent sign would mean that the head or the tail had taken in too
    // little, or that a placeholder was left in the address.
    EXPECT_EQ(address.find_first_of(" \n%"), std::string::npos) << address;
    // The search for the closing slash starts behind the double slash, so the scheme stays in
    // host. Without a path nothing is found, and substr then takes the whole address.
    std::string host = address.substr(0, address.find('/', address.find("//") + 2));
    bool reserved = false;
    // The leading dot makes the match end at a label boundary, so a longer name that merely ends
    // in the same letters is refused. The last entry admits the bare domain through the double
    // slash in front of it.
    for (const char* domain : {".example.com", ".example.org", ".example.net", "//example.com"})
        reserved = reserved || (host.size() >= strlen(domain) &&
                                host.compare(host.size() - strlen(domain), std::string::npos, domain) == 0);
    EXPECT_TRUE(reserved) << address;
    EXPECT_EQ(storedText(IDS_WELCOME), widen(text));
}

// The wording is left open; only the word "sockets", in lower case, has to occur. A missing string
// gives empty text and fails too.
TEST(StringTable, SocketFailureSaysTheSocketsFailedToStart) {
    std::string text = ansiText(IDS_SOCKETS_FAILED);
    EXPECT_NE(text.find("sockets"), std::string::npos) << text;
}

TEST(StringTable, HoldsNoOtherEntriesAndIsUsEnglish) {
    // Covers three whole bundles, 7 to 9, as a bundle's number is id / 16 + 1: 96 gives 7 and 143
    // gives 9. The password dialog's texts must be non-empty, so their identifiers have to lie
    // outside this range for both tests to pass.
    for (UINT id = 96; id < 144; ++id) {
        bool given = id == 103 || id == 105;
        for (const Entry& e : kTable)
            given = given || e.id == id;
        // An entry that is empty and one that is missing look the same here, as both load with
        // length 0.
        EXPECT_EQ(!storedText(id).empty(), given) << id;
    }
    // Strings live in bundles of sixteen: 103..111 in bundle 7, 112..123 in bundle 8.
    EXPECT_EQ(resourceLanguages(RT_STRING, 7), std::wstring(1, wchar_t(0x0409)));
    // A string of one character also shows that the bundle exists in a single language.
    EXPECT_EQ(resourceLanguages(RT_STRING, 8), std::wstring(1, wchar_t(0x0409)));
}

TEST(StringTable, BridgePasswordDialogHasItsCaptionAndOneLineOfExplanation) {
    EXPECT_EQ(ansiText(IDS_PASSWORD_TITLE), "Bridge Password");
    std::string prompt = ansiText(IDS_PASSWORD_PROMPT);
    EXPECT_FALSE(prompt.empty());
    // The label for this text in the password dialog is 8 units high, enough for one line.
    EXPECT_EQ(prompt.find('\n'), std::string::npos) << prompt;
    EXPECT_FALSE(ansiText(IDS_PASSWORD_NOT_SAVED).empty());
    EXPECT_FALSE(ansiText(IDS_PASSWORD_BAD_CHARACTER).empty());
}
