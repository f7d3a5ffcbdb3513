// The three dialog templates read back from the program: every control with its
// identifier, class, text, place, size and styles, in tab order.
#include "pc/tests/resources/DialogTemplate.h"
#include "pc/tests/resources/ProgramModule.h"
#include "pc/res/resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

// The expected tables below mostly give identifiers as plain numbers. These assertions tie the
// numbers to the names in resource.h, so renumbering a name stops the build instead of leaving the
// tables to describe another control.
static_assert(IDD_ROMWRIGHT_DIALOG == 102 && IDD_ADDRESS == 130 && IDD_FINISH == 132, "dialog identifiers");
static_assert(IDC_UPDATE == 1000 && IDC_IP_SETTING == 1002 && IDC_UPDATE_LABEL == 1007 && IDC_IP_LABEL == 1008 &&
                  IDC_INSTRUCTIONS == 1006 && IDC_CANCEL_LABEL == 1009 && IDC_STATUS == 1011 && IDC_PROGRESS == 1012,
              "wizard controls");
// 1006 and 1007 are also used by labels of the wizard. An identifier has to be unique only within
// its own dialog.
static_assert(IDC_OCTET1 == 1004 && IDC_OCTET2 == 1005 && IDC_OCTET3 == 1006 && IDC_OCTET4 == 1007 && IDC_DEFAULT == 3,
              "address controls");
static_assert(IDC_PICTURE == 1013 && IDC_MESSAGE == 1010, "completion controls");
static_assert(IDT_BLINK == 3, "timer");

namespace {

// These are complete style words, compared for equality, so an additional bit in the resource
// fails the test as much as a missing one. BS_PUSHBUTTON, SS_LEFT and ES_LEFT are zero and are
// written only to name the kind.
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kDefaultButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
const DWORD kLabel = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
const DWORD kOctet = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;

// One row per control. Positions and sizes are in dialog units, which scale with the dialog's
// font, not in pixels.
struct Expected {
    DWORD id;
    const wchar_t* className;
    const wchar_t* text; // null: the text is the resource number in textOrdinal
    WORD textOrdinal;
    short x, y, cx, cy;
    DWORD style;
};

DialogTemplate loadTemplate(WORD id) {
    DialogTemplate t;
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. A missing
    // resource gives empty bytes, the first read fails, and the failure is reported here with the
    // template's number; the caller then goes on with what was parsed.
    EXPECT_TRUE(parseDialogTemplate(resourceBytes(RT_DIALOG, id), t)) << "template " << id;
    return t;
}

// Compares by position, not by identifier, so the order of the rows is itself under test: moving a
// control in the resource changes the tab order and fails here.
void expectControls(const DialogTemplate& t, const std::vector<Expected>& expected) {
    // Guards the indexing below. ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(t.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DialogControl& c = t.controls[i];
        const Expected& e = expected[i];
        // Adds the row to each failure message inside the loop, as the comparisons alone would not
        // tell which control differs.
        SCOPED_TRACE(testing::Message() << "control " << i << ", id " << e.id);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.className, e.className);
        // For a control that shows a resource, the text is a number; a null text selects that
        // comparison. Otherwise textOrdinal must be 0, so that a number cannot pass for an empty
        // text.
        if (e.text) {
            EXPECT_EQ(c.textOrdinal, 0);
            EXPECT_EQ(c.text, e.text);
        } else {
            EXPECT_EQ(c.textOrdinal, e.textOrdinal);
        }
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        EXPECT_EQ(c.style, e.style) << std::hex << c.style;
        // The expected rows have no column for the extended style because no control in these
        // dialogs may have one.
        EXPECT_EQ(c.exStyle, 0u);
    }
}

// resourceLanguages returns one character per language, so comparing with a string of length 1
// also proves that there is no second translation. US English is 0x0409 and Japanese is 0x0411.
const std::wstring kUsEnglish(1, wchar_t(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
const std::wstring kJapanese(1, wchar_t(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)));

} // namespace

TEST(DialogTemplates, Wizard) {
    EXPECT_EQ(resourceLanguages(RT_DIALOG, IDD_ROMWRIGHT_DIALOG), kUsEnglish);
    DialogTemplate t = loadTemplate(IDD_ROMWRIGHT_DIALOG);
    EXPECT_TRUE(t.extended);
    // Equality also rules out DS_FIXEDSYS, the bit by which DS_SHELLFONT differs from DS_SETFONT.
    EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    // WS_EX_APPWINDOW gives the dialog its own button on the taskbar while it is visible.
    EXPECT_EQ(t.exStyle, DWORD(WS_EX_APPWINDOW));
    EXPECT_EQ(t.cx, 226);
    EXPECT_EQ(t.cy, 169);
    EXPECT_EQ(t.caption, L"romwright");
    EXPECT_EQ(t.face, L"MS Sans Serif");
    EXPECT_EQ(t.pointSize, 12);
    EXPECT_EQ(t.weight, FW_NORMAL);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, DEFAULT_CHARSET);
    // The progress bar is the one control here without WS_VISIBLE, so it is hidden when the dialog
    // is created. The Cancel button stands after the instructions, which places it third among the
    // buttons in tab order.
    expectControls(t, {
                          {1000, L"BUTTON", L"Update", 0, 8, 88, 60, 16, kButton},
                          {1002, L"BUTTON", L"IP Setting", 0, 8, 108, 60, 16, kButton},
                          {1007, L"STATIC", L"Begin the update", 0, 76, 92, 128, 12, kLabel},
                          {1008, L"STATIC", L"Change the Tavrin IP address", 0, 76, 112, 128, 12, kLabel},
                          {1006, L"STATIC", L"Static", 0, 8, 4, 212, 76, kLabel},
                          {IDCANCEL, L"BUTTON", L"Cancel", 0, 8, 128, 60, 16, kButton},
                          {1009, L"STATIC", L"Cancel the update", 0, 76, 132, 128, 12, kLabel},
                          {1011, L"STATIC", L"", 0, 8, 152, 140, 16, kLabel},
                          {1012, L"MSCTLS_PROGRESS32", L"Progress1", 0, 152, 152, 68, 8, WS_CHILD | WS_BORDER},
                      });
}

TEST(DialogTemplates, Address) {
    EXPECT_EQ(resourceLanguages(RT_DIALOG, IDD_ADDRESS), kUsEnglish);
    DialogTemplate t = loadTemplate(IDD_ADDRESS);
    EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(t.cx, 118);
    EXPECT_EQ(t.cy, 58);
    EXPECT_EQ(t.caption, L"IP Address Setting");
    EXPECT_EQ(t.pointSize, 11);
    EXPECT_FALSE(t.face.empty());
    // The four boxes are 20 units wide and 28 apart: 8, 36, 64, 92. The label comes last and has
    // 0xFFFF as its identifier, compared as a 32-bit value, so 0xFFFFFFFF would not match.
    expectControls(t, {
                          {1004, L"EDIT", L"", 0, 8, 16, 20, 12, kOctet},
                          {1005, L"EDIT", L"", 0, 36, 16, 20, 12, kOctet},
                          {1006, L"EDIT", L"", 0, 64, 16, 20, 12, kOctet},
                          {1007, L"EDIT", L"", 0, 92, 16, 20, 12, kOctet},
                          {IDOK, L"BUTTON", L"OK", 0, 8, 36, 28, 12, kDefaultButton},
                          {IDCANCEL, L"BUTTON", L"Cancel", 0, 44, 36, 28, 12, kButton},
                          {3, L"BUTTON", L"Default", 0, 80, 36, 32, 12, kButton},
                          {0xFFFF, L"STATIC", L"Tavrin:", 0, 8, 4, 52, 8, kLabel},
                      });
}

// Only the language tag and the typeface are Japanese in this template; the caption and the button
// text are in Latin letters.
TEST(DialogTemplates, CompletionIsJapanese) {
    EXPECT_EQ(resourceLanguages(RT_DIALOG, IDD_FINISH), kJapanese);
    DialogTemplate t = loadTemplate(IDD_FINISH);
    EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(t.cx, 230);
    EXPECT_EQ(t.cy, 128);
    EXPECT_EQ(t.caption, L"romwright");
    EXPECT_EQ(t.pointSize, 12);
    // MS PGothic: fullwidth M, S, space, fullwidth P, katakana go, shi, (small) tsu, ku.
    EXPECT_EQ(t.face, L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF");
    // The picture's text is resource number 131, the LED photograph. The OK button carries
    // IDCANCEL, so Enter on the default button and Esc both arrive as the same command.
    expectControls(t, {
                          {1013, L"STATIC", nullptr, 131, 4, 4, 53, 105, WS_CHILD | WS_VISIBLE | SS_BITMAP},
                          {1010, L"STATIC", L"message", 0, 76, 4, 148, 92, WS_CHILD | WS_VISIBLE | SS_LEFT},
                          {IDCANCEL, L"BUTTON", L"OK", 0, 116, 108, 50, 14, kDefaultButton},
                      });
}

TEST(DialogTemplates, BridgePasswordHasOneMaskedBox) {
    EXPECT_EQ(resourceLanguages(RT_DIALOG, IDD_PASSWORD), kUsEnglish);
    DialogTemplate t = loadTemplate(IDD_PASSWORD);
    EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    // The box is an address box with ES_PASSWORD added, which makes it show a mask character for
    // each one typed. The box and the Cancel button share a right edge: 8 + 224 and 182 + 50 are
    // both 232.
    expectControls(t, {
                          {IDC_PASSWORD_PROMPT, L"STATIC", L"", 0, 8, 8, 224, 8, kLabel},
                          {IDC_PASSWORD, L"EDIT", L"", 0, 8, 20, 224, 12, kOctet | ES_PASSWORD},
                          {IDOK, L"BUTTON", L"OK", 0, 126, 40, 50, 14, kDefaultButton},
                          {IDCANCEL, L"BUTTON", L"Cancel", 0, 182, 40, 50, 14, kButton},
                      });
}
