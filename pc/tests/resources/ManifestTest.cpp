// The manifest read back from the program file: what Windows Vista to 11 take
// from it about rights, versions, scaling and the controls' look.
#include "pc/tests/resources/ProgramModule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string manifest() { return resourceBytes(RT_MANIFEST, 1); }

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(Manifest, RunsAsTheInvokingUserWithoutUiAccess) {
    const std::string text = manifest();
    ASSERT_FALSE(text.empty()) << "the program has no manifest";
    EXPECT_TRUE(holds(text, "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")) << text;
}

TEST(Manifest, NamesEveryWindowsFromVistaToElevenAsSupported) {
    const char* const windows[] = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
    };
    const std::string text = manifest();
    for (const char* id : windows)
        EXPECT_TRUE(holds(text, (std::string("<supportedOS Id=\"") + id + "\"/>").c_str())) << id;
}

// The dialogs keep the look they were drawn for: scaled by the system as a
// whole, with the classic controls.
TEST(Manifest, NotDpiAwareAndWithoutVisualStyles) {
    const std::string text = manifest();
    EXPECT_TRUE(holds(text, ">false</dpiAware>")) << text;
    EXPECT_FALSE(holds(text, "dpiAwareness")) << text;
    EXPECT_FALSE(holds(text, "Microsoft.Windows.Common-Controls")) << text;
}
