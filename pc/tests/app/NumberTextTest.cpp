/*
 * Checks reading an unsigned number from text, writing one back, and filling the numbered places
 * of a validation message.
 */
#include <gtest/gtest.h>

#include <climits>

#include "pc/afx/NumberText.h"
#include "pc/afx/ValidationMessages.h"

namespace {

// value counts only when accepted is true.
struct ParseCase {
    const char* text;
    bool accepted;
    unsigned int value;
};

} // namespace

TEST(NumberText, ParsesUnsignedDecimalWithBlanksAround) {
    const ParseCase cases[] = {
        {"10", true, 10},
        {" 10 ", true, 10},
        {"\t10\t", true, 10},
        {"010", true, 10},
        {"0", true, 0},
        {"256", true, 256},
        {"4294967295", true, UINT_MAX},
        // Too large for 32 bits: still a positive integer, so the range check refuses it.
        {"99999999999", true, UINT_MAX},
        {"", false, 0},
        {"   ", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1.5", false, 0},
        {"abc", false, 0},
        {"1 0", false, 0},
        {"10x", false, 0},
        {"\n10", false, 0},
    };
    for (const ParseCase& c : cases) {
        // A marker that no case expects: refused text must leave the caller's variable as it was,
        // so 12345 has to survive.
        unsigned int value = 12345;
        EXPECT_EQ(parseUnsignedText(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 12345u) << '"' << c.text << '"';
    }
}

TEST(NumberText, WritesWithoutLeadingZeros) {
    EXPECT_EQ(unsignedText(0), "0");
    EXPECT_EQ(unsignedText(201), "201");
}

TEST(ValidationMessages, RangeTextNamesBothLimits) {
    EXPECT_EQ(substituteArguments(kIntegerRangeMessage, "1", "255"), "Please enter an integer between 1 and 255.");
    // Arguments go in by number, not by position: %2 gives b and %1 gives a. %3 has no argument
    // and stays as it is, and so does the lone % at the end.
    EXPECT_EQ(substituteArguments("%2-%1-%3%", "a", "b"), "b-a-%3%");
}
