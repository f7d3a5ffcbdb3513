#include <gtest/gtest.h>

#include <windows.h>

#include "pc/afx/AfxString.h"
#include "pc/res/resource.h"

// Length of entry id as stored, read without any buffer limit.
static int storedLength(UINT id) {
    // With a size of 0, LoadStringW stores a pointer to the resource in text instead of copying,
    // and returns the length.
    const wchar_t* text = nullptr;
    return ::LoadStringW(::GetModuleHandleA(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
}

TEST(CString, LoadsLongEntriesWhole) {
    CString welcome;
    ASSERT_TRUE(welcome.LoadString(IDS_WELCOME));
    EXPECT_GT(welcome.str().size(), 256u);
    EXPECT_EQ(static_cast<int>(welcome.str().size()), storedLength(IDS_WELCOME));
    EXPECT_EQ(welcome.str().substr(welcome.str().size() - 36), " for back-up / restore instructions.");
}

TEST(CString, MissingEntryIsEmptyAndFalse) {
    // Old text must be cleared by the failed load, not kept.
    CString text("left over");
    EXPECT_FALSE(text.LoadString(9999));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CString, Joins) {
    CString joined = AfxLoadString(IDS_CHECKING) + AfxLoadString(IDS_DO_NOT_REMOVE);
    EXPECT_EQ(joined,
              "** Checking the connection. **\n\nDo not operate or remove the Tavrin while updating the software.");
}
