/*
 * Checks the two-page completion dialog: the text, picture and button of the first page, then each
 * way of moving on to the second page and out. runDialog shows the dialog on the test's thread
 * while a lambda on another thread presses and reads. Pictures are compared by content, since
 * loading the same resource twice gives two different handles: pixelsOf brings a bitmap to 32-bit
 * pixels, and showsPicture matches the control's pixels against the resource's.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "pc/afx/AfxString.h"
#include "pc/tests/app/DialogRunner.h"
#include "pc/app/FinishDlg.h"
#include "tests/support/uidriver/UiDriver.h"
#include "tests/support/uidriver/WindowPng.h"
#include "pc/res/resource.h"

namespace {

const char kCaption[] = "FlashROM Update";

// A bitmap's size and pixels, to tell which picture a control shows.
std::vector<unsigned char> pixelsOf(HBITMAP bitmap, int& width, int& height) {
    BITMAP info = {};
    // Stays 0 x 0 when there is no bitmap. Two missing bitmaps would give equal empty pixel lists,
    // and it is the size check in showsPicture that refuses them.
    width = height = 0;
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info))
        return {};
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel takes 4 bytes and rows need no padding, so 140 x 210 makes 117600
    // bytes. It also brings both bitmaps to one format, whatever their own depth.
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, height, pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

// Whether the picture control shows resource bitmap id, at 140 x 210.
bool showsPicture(HWND dialog, int id) {
    HBITMAP shown = reinterpret_cast<HBITMAP>(
        ::SendDlgItemMessageA(dialog, IDC_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
    // Loaded here and so deleted here; the handle from STM_GETIMAGE is still in use by the control
    // and must not be deleted.
    HBITMAP expected = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    int shownWidth, shownHeight, width, height;
    std::vector<unsigned char> shownPixels = pixelsOf(shown, shownWidth, shownHeight);
    std::vector<unsigned char> expectedPixels = pixelsOf(expected, width, height);
    ::DeleteObject(expected);
    return shownWidth == 140 && shownHeight == 210 && width == 140 && height == 210 && shownPixels == expectedPixels;
}

enum class Press { Button, Enter, Escape, CloseBox };

void press(HWND dialog, Press how) {
    switch (how) {
    case Press::Button:
        // The dialog's one button has the id IDCANCEL, although its text is "OK".
        clickButton(dialog, IDCANCEL);
        break;
    case Press::Enter:
        pressKey(dialog, VK_RETURN);
        break;
    case Press::Escape:
        pressKey(dialog, VK_ESCAPE);
        break;
    case Press::CloseBox:
        closeBox(dialog);
        break;
    }
}

const char* nameOf(Press how) {
    switch (how) {
    case Press::Button:
        return "button";
    case Press::Enter:
        return "Enter";
    case Press::Escape:
        return "Escape";
    case Press::CloseBox:
        return "close box";
    }
    // None of the four values gets here; the line gives every path a return value.
    return "";
}

} // namespace

TEST(FinishDialog, OpensOnTheFirstPage) {
    CFinishDlg dialog;
    EXPECT_EQ(dialog.m_nPage, 0);
    runDialog(dialog, [&] {
        HWND window = waitForOwnWindow(kCaption);
        ASSERT_NE(window, nullptr);
        std::string message = controlText(window, IDC_MESSAGE);
        EXPECT_EQ(message, std::string(AfxLoadString(IDS_FINISH_INTRO)) + std::string(AfxLoadString(IDS_LED_WARNING)));
        // One blank line between the two paragraphs.
        EXPECT_NE(message.find("accept the update.\n\nWhile the update"), std::string::npos) << message;
        EXPECT_TRUE(showsPicture(window, IDB_LEDS));
        EXPECT_EQ(controlText(window, IDCANCEL), "OK");
        EXPECT_TRUE(saveWindowPng(window, artifactPath("finish-page1.png")));
    });
}

// Button, Enter, Escape and the close box all act as the one button: the
// first press shows page 2, the second closes the dialog.
TEST(FinishDialog, EachPressTurnsThePageThenCloses) {
    for (Press how : {Press::Escape, Press::Button, Press::Enter, Press::CloseBox}) {
        SCOPED_TRACE(nameOf(how));
        CFinishDlg dialog;
        INT_PTR result = runDialog(dialog, [&] {
            HWND window = waitForOwnWindow(kCaption);
            ASSERT_NE(window, nullptr);
            press(window, how);
            // The new text is the sign that the page has turned, and it is polled because the
            // dialog's thread does the turning.
            EXPECT_TRUE(waitUntil(
                [&] { return controlText(window, IDC_MESSAGE) == std::string(AfxLoadString(IDS_HARD_RESET)); }, 5000));
            // A press that also closed the dialog would have ended its loop
            // before the dialog's thread could serve another message.
            EXPECT_TRUE(settled(window) && ::IsWindow(window)) << "closed from page 1";
            EXPECT_TRUE(showsPicture(window, IDB_FULL_RESET));
            // Pages count from 0, so 1 is the second page.
            EXPECT_EQ(dialog.m_nPage, 1);
            // One round is enough for the picture; the others would write the same file again.
            if (how == Press::Escape) {
                EXPECT_TRUE(saveWindowPng(window, artifactPath("finish-page2.png")));
            }
            press(window, how);
            EXPECT_TRUE(waitForGone(window));
        });
        // The result is IDOK for Escape and the close box too, and the closing press leaves
        // m_nPage at 1.
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_nPage, 1);
    }
}
