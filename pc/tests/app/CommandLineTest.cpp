/*
 * Checks that the password and log options are recognised only when they make up the whole
 * argument text, apart from blanks around them.
 */
#include <gtest/gtest.h>

#include "pc/app/CommandLine.h"

TEST(CommandLine, OnlyThePasswordOptionAloneSetsThePassword) {
    struct Case {
        const char* arguments;
        bool password;
    };
    // Either / or - may lead and case does not matter. A shortened, lengthened or doubly dashed
    // word is refused, and so is an option followed by anything else.
    const Case cases[] = {
        {"/password", true},      {"-password", true}, {"/PASSWORD", true},    {"-PassWord", true},
        {"  /password \t", true}, {"", false},         {"   ", false},         {"/pass", false},
        {"/passwords", false},    {"password", false}, {"/password x", false}, {"--password", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPasswordOption(c.arguments), c.password) << "arguments: '" << c.arguments << "'";
    // A null pointer counts as no arguments.
    EXPECT_FALSE(isPasswordOption(nullptr));
}

TEST(CommandLine, OnlyTheLogOptionAloneKeepsALog) {
    struct Case {
        const char* arguments;
        bool log;
    };
    // Both options together select neither.
    const Case cases[] = {
        {"/log", true},   {"-LOG", true}, {" /Log\t", true},         {"", false},          {"/lo", false},
        {"/logs", false}, {"log", false}, {"/log /password", false}, {"/password", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLogOption(c.arguments), c.log) << "arguments: '" << c.arguments << "'";
    EXPECT_FALSE(isLogOption(nullptr));
    EXPECT_FALSE(isPasswordOption("/log"));
}
