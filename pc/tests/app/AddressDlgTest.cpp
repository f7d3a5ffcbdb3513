/*
 * Works the address dialog through its window and checks both what the boxes show and what the
 * dialog's fields hold afterwards. Each test fills the four fields, then runDialog shows the
 * dialog on the test's thread while a lambda on a second thread types, clicks and reads. The
 * lambda closes the dialog as its last step, and the result and fields are compared only after
 * runDialog has returned, when the second thread is done. The tests expect the boxes to be checked
 * in order, the first one first.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pc/app/AddressDlg.h"
#include "pc/tests/app/DialogRunner.h"
#include "tests/support/uidriver/UiDriver.h"
#include "tests/support/uidriver/WindowPng.h"
#include "pc/res/resource.h"

namespace {

// The caption is how waitForOwnWindow finds the dialog, and the two messages are compared whole,
// so a changed wording in the dialog must be repeated here.
const char kCaption[] = "IP Address Setting";
const char kPositive[] = "Please enter a positive integer.";
const char kRange[] = "Please enter an integer between 1 and 255.";
// The standard box's caption: the application's name, here this test program's.
const char kAppName[] = "romwright_app_tests";

// The order matters: boxes() joins the texts in this order, so the first id gives the leftmost
// number.
const int kBoxes[] = {IDC_OCTET1, IDC_OCTET2, IDC_OCTET3, IDC_OCTET4};

// Sets the fields before the dialog is shown, which then fills its boxes from them.
void fill(CAddressDlg& dialog, unsigned a, unsigned b, unsigned c, unsigned d) {
    dialog.m_nOctet1 = a;
    dialog.m_nOctet2 = b;
    dialog.m_nOctet3 = c;
    dialog.m_nOctet4 = d;
}

// Joins the texts as they stand, not as numbers: a box showing "010" comes back as "010".
std::string boxes(HWND dialog) {
    std::string all;
    for (int id : kBoxes)
        all += (all.empty() ? "" : ".") + controlText(dialog, id);
    return all;
}

// The stored numbers in the dotted form that boxes() gives, so the same kind of expected string
// serves for both.
std::string fields(const CAddressDlg& dialog) {
    return std::to_string(dialog.m_nOctet1) + "." + std::to_string(dialog.m_nOctet2) + "." +
           std::to_string(dialog.m_nOctet3) + "." + std::to_string(dialog.m_nOctet4);
}

// After a refused OK: the box has the focus with its whole text selected.
void expectFocusAndSelection(HWND dialog, int id) {
    HWND box = control(dialog, id);
    // The focus is set on the dialog's thread while this runs on the driver's, so it is waited for
    // before the selection is read.
    EXPECT_TRUE(waitUntil([&] { return focusOf(dialog) == box; }, 5000)) << "focus not on box " << id;
    DWORD start = 0, end = 0;
    EXPECT_TRUE(editSelection(box, start, end));
    // From 0 to the text's length is the whole text: for "300" the selection must be 0 to 3, and
    // for an empty box 0 to 0.
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, static_cast<DWORD>(controlText(dialog, id).size()));
}

} // namespace

TEST(AddressDialog, ShowsTheFieldsAndKeepsThemOnCancel) {
    CAddressDlg dialog;
    fill(dialog, 127, 1, 5, 1);
    INT_PTR result = runDialog(dialog, [] {
        HWND window = waitForOwnWindow(kCaption);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(boxes(window), "127.1.5.1");
        EXPECT_TRUE(saveWindowPng(window, artifactPath("address-dialog.png")));
        // Typed but never confirmed, so the 10 must not reach m_nOctet1.
        typeText(window, IDC_OCTET1, "10");
        clickButton(window, IDCANCEL);
        EXPECT_TRUE(waitForGone(window));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(fields(dialog), "127.1.5.1");
}

// One box's text on OK: accepted with its value, or refused with a message.
TEST(AddressDialog, ChecksEachBoxOnOk) {
    struct Case {
        const char* text;
        const char* message; // nullptr: accepted
        unsigned value;
    };
    // Blanks around the number and leading zeros are accepted. Text that is no unsigned whole
    // number gets the first message, a number outside 1 to 255 the second. 4294967296 is one more
    // than 32 bits can hold, yet it still counts as a number and is refused for its range.
    const Case cases[] = {
        {" 10 ", nullptr, 10}, {"\t10", nullptr, 10}, {"010", nullptr, 10},  {"1", nullptr, 1},
        {"255", nullptr, 255}, {"0", kRange, 0},      {"256", kRange, 0},    {"4294967296", kRange, 0},
        {"-1", kPositive, 0},  {"1.5", kPositive, 0}, {"abc", kPositive, 0}, {"", kPositive, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("box text \"") + c.text + "\"");
        CAddressDlg dialog;
        // The other three boxes hold valid numbers, so the outcome depends on the third box alone.
        fill(dialog, 192, 168, 129, 201);
        INT_PTR result = runDialog(dialog, [&] {
            HWND window = waitForOwnWindow(kCaption);
            ASSERT_NE(window, nullptr);
            typeText(window, IDC_OCTET3, c.text);
            clickButton(window, IDOK);
            if (!c.message) {
                EXPECT_TRUE(waitForGone(window));
                return;
            }
            HWND box = waitForOwnMessageBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(messageBoxText(box), c.message);
            EXPECT_EQ(windowText(box), kAppName);
            // The system's icons are shared, so loading the exclamation icon again gives a handle
            // that can be compared directly.
            EXPECT_EQ(messageBoxIcon(box), ::LoadIconA(nullptr, IDI_EXCLAMATION));
            // The box offers OK alone, with no Cancel button.
            EXPECT_EQ(control(box, IDCANCEL), nullptr);
            clickButton(box, IDOK);
            EXPECT_TRUE(waitForGone(box));
            EXPECT_TRUE(::IsWindow(window)) << "a refused OK closed the dialog";
            expectFocusAndSelection(window, IDC_OCTET3);
            clickButton(window, IDCANCEL);
        });
        if (c.message) {
            // A refused case ends through the Cancel click above, so its fields are not compared
            // here.
            EXPECT_EQ(result, IDCANCEL);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(dialog.m_nOctet3, c.value);
        }
    }
}

TEST(AddressDialog, ReportsOnlyTheFirstInvalidBox) {
    CAddressDlg dialog;
    fill(dialog, 192, 168, 129, 201);
    INT_PTR result = runDialog(dialog, [] {
        HWND window = waitForOwnWindow(kCaption);
        ASSERT_NE(window, nullptr);
        // Two invalid boxes with different faults, so the message tells which one was reported:
        // "abc" is no number, while 300 is out of range.
        typeText(window, IDC_OCTET1, "abc");
        typeText(window, IDC_OCTET4, "300");
        clickButton(window, IDOK);
        HWND box = waitForOwnMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(messageBoxText(box), kPositive);
        EXPECT_TRUE(saveWindowPng(window, artifactPath("address-dialog-refused.png")));
        clickButton(box, IDOK);
        EXPECT_TRUE(waitForGone(box));
        expectFocusAndSelection(window, IDC_OCTET1);
        // Only one box per OK: nothing about the fourth box followed. A box
        // would be opened before the dialog's thread serves a message again,
        // and would disable the dialog.
        ASSERT_TRUE(settled(window));
        EXPECT_TRUE(isEnabled(window));
        EXPECT_EQ(findMessageBox(::GetCurrentProcessId()), nullptr);

        // Corrected, the next OK reports the next invalid box.
        typeText(window, IDC_OCTET1, "10");
        clickButton(window, IDOK);
        box = waitForOwnMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(messageBoxText(box), kRange);
        clickButton(box, IDOK);
        EXPECT_TRUE(waitForGone(box));
        expectFocusAndSelection(window, IDC_OCTET4);
        clickButton(window, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Read numbers are stored before their range check, the refused 300 too;
    // the caller reads the fields only after IDOK.
    EXPECT_EQ(fields(dialog), "10.168.129.300");
}

TEST(AddressDialog, DefaultFillsTheBoxesAndStaysOpen) {
    CAddressDlg dialog;
    fill(dialog, 127, 1, 5, 1);
    INT_PTR result = runDialog(dialog, [] {
        HWND window = waitForOwnWindow(kCaption);
        ASSERT_NE(window, nullptr);
        clickButton(window, IDC_DEFAULT);
        // The boxes are polled, so the check does not depend on how soon the click is handled.
        EXPECT_TRUE(waitUntil([&] { return boxes(window) == "192.168.129.201"; }, 5000)) << boxes(window);
        EXPECT_TRUE(::IsWindow(window));
        // Default only changes the boxes; it takes this OK to carry the address into the fields.
        clickButton(window, IDOK);
        EXPECT_TRUE(waitForGone(window));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(fields(dialog), "192.168.129.201");
}

// From a box, Enter is OK (with its checks) and Escape is Cancel.
TEST(AddressDialog, EnterConfirmsAndEscapeCancels) {
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
        CAddressDlg dialog;
        fill(dialog, 127, 1, 5, 1);
        INT_PTR result = runDialog(dialog, [&] {
            HWND window = waitForOwnWindow(kCaption);
            ASSERT_NE(window, nullptr);
            // The key is meant to come from a box, so the test first waits until the first one has
            // the focus.
            ASSERT_TRUE(waitUntil([&] { return focusOf(window) == control(window, IDC_OCTET1); }, 5000));
            typeText(window, IDC_OCTET1, "10");
            pressKey(window, key);
            EXPECT_TRUE(waitForGone(window));
        });
        EXPECT_EQ(result, key == VK_RETURN ? IDOK : IDCANCEL);
        // Enter stores the typed 10 in the first field; Escape drops it and leaves 127.
        EXPECT_EQ(fields(dialog), key == VK_RETURN ? "10.1.5.1" : "127.1.5.1");
    }
}
