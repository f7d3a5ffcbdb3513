// romwright-pc's command line, password file and progress, as plain functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/cli/CommandLine.h"
#include "pc/cli/PasswordFile.h"
#include "pc/cli/ProgressBar.h"
#include "pc/cli/WrappedText.h"

namespace {

// The vector holds only the options, with no program name in front, so element 0 is already the
// first option to be read. The returned string is the problem found; an empty one means the line
// was accepted.
std::string read(std::vector<const char*> arguments, CommandLine& line) {
    return readCommandLine(static_cast<int>(arguments.size()), arguments.data(), line);
}

} // namespace

TEST(CliAddress, FourNumbersOfOneTo255AsTheDialogTakesThem) {
    struct Case {
        const char* text;
        bool good;
    };
    const Case cases[] = {
        {"192.168.129.201", true}, {"127.20.1.1", true}, {"1.1.1.1", true},   {"255.255.255.255", true},
        {"127.0.0.1", false},      {"256.1.1.1", false}, {"1.1.1", false},    {"1.1.1.1.1", false},
        {"1..1.1", false},         {"a.b.c.d", false},   {" 1.1.1.1", false}, {"1.1.1.1 ", false},
        {"0001.1.1.1", false},     {"", false},          {"-1.1.1.1", false},
    };
    for (const Case& c : cases) {
        DeviceAddress address = {0, 0, 0, 0};
        EXPECT_EQ(readDeviceAddress(c.text, address), c.good) << c.text;
    }
    DeviceAddress address = {0, 0, 0, 0};
    // Checking the first and last numbers shows that they are stored in reading order.
    ASSERT_TRUE(readDeviceAddress("192.168.129.201", address));
    EXPECT_EQ(address.n1, 192);
    EXPECT_EQ(address.n4, 201);
}

TEST(CliOptions, EachOptionInBothFormsAndEveryMistakeNamed) {
    CommandLine line;
    // The value may follow an equals sign or stand as the next argument; the line mixes both forms
    // so that one call covers them.
    EXPECT_EQ(read({"--yes", "--address=127.20.1.1", "--package", "p.ipk", "--image=i.vrom", "--log", "l.txt"}, line),
              "");
    EXPECT_TRUE(line.yes);
    EXPECT_TRUE(line.addressGiven);
    EXPECT_EQ(line.address.n2, 20);
    EXPECT_EQ(line.packagePath, "p.ipk");
    EXPECT_EQ(line.imagePath, "i.vrom");
    EXPECT_EQ(line.logPath, "l.txt");

    struct Case {
        std::vector<const char*> arguments;
        const char* problem; // the start of what is said
    };
    // An empty value after the equals sign counts as a missing one, so --log= gets the same
    // message as a bare option at the end of the line. The password is refused in both forms with
    // its own message, not as an unknown option.
    const Case cases[] = {
        {{"--password=secret"}, "the bridge password is never given on the command line"},
        {{"--password", "secret"}, "the bridge password is never given on the command line"},
        {{"--address"}, "option --address needs a value"},
        {{"--log="}, "option --log needs a value"},
        {{"--address", "300.1.1.1"}, "--address 300.1.1.1: expected four numbers"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"ospack.vrom"}, "unexpected argument ospack.vrom"},
        {{"--ask-password", "--password-file", "f"}, "--ask-password and --password-file cannot both be given"},
    };
    for (const Case& c : cases) {
        CommandLine wrong;
        // With a start position of 0, rfind can match only at index 0, so this tests for a prefix.
        // The rest of the message may change without breaking the test.
        EXPECT_EQ(read(c.arguments, wrong).rfind(c.problem, 0), 0u) << c.problem;
    }
}

TEST(CliHelp, NamesEveryExitStatusAndOption) {
    const std::string help = usageText("romwright-pc");
    EXPECT_EQ(help.rfind("Usage: romwright-pc [OPTION]...\n", 0), 0u);
    // The 7 is searched for with two spaces on each side, so that a 7 inside another number does
    // not satisfy the check.
    for (const char* word : {"--yes", "--address", "--package", "--image", "--log", "--password-file", "--ask-password",
                             "--help", "192.168.129.201", "  7  "})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(CliPasswordFile, FirstLineWithoutItsEndAndNoControlCharacters) {
    struct Case {
        const char* text;
        bool good;
        const char* password;
    };
    // Either line ending is removed and later lines are ignored. Empty text is a valid, empty
    // password. A carriage return inside the line is not part of its end, so it is refused like
    // the tab.
    const Case cases[] = {
        {"qwerty\n", true, "qwerty"}, {"qwerty\r\nmore\n", true, "qwerty"},
        {"qwerty", true, "qwerty"},   {"", true, ""},
        {"qw\terty\n", false, ""},    {"qw\rerty\n", false, ""},
    };
    for (const Case& c : cases) {
        std::string password;
        EXPECT_EQ(passwordFromText(c.text, password), c.good) << c.text;
        // After a refusal the content of password is left open; only the result counts.
        if (c.good) {
            EXPECT_EQ(password, c.password);
        }
    }
}

TEST(CliProgress, BarAndLineStayWithinTheirBounds) {
    // The filled part is rounded down: 55% of 10 places is 5.5, shown as 5 marks. Values outside 0
    // to 100 are clamped, and the number is padded to three places so that the line keeps its
    // length.
    EXPECT_EQ(progressBar(0, 10), "[..........]   0%");
    EXPECT_EQ(progressBar(55, 10), "[#####.....]  55%");
    EXPECT_EQ(progressBar(100, 10), "[##########] 100%");
    EXPECT_EQ(progressBar(250, 10), "[##########] 100%");
    EXPECT_EQ(progressBar(-5, 10), "[..........]   0%");
    EXPECT_EQ(progressLine(42), "transferred 42%");
}

TEST(CliWrappedText, LongLinesBreakAtSpacesWithinTheWidth) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* shown;
    };
    // At width 9, "one two" fits with 7 characters, while "three four" needs 10 and is split. A
    // leading space is kept, a word longer than the width stays whole on its own line, width 0
    // turns wrapping off, and a final line feed survives.
    const Case cases[] = {
        {"short line\nand another", 20, "short line\nand another"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {" on your Tavrin to confirm", 12, " on your\nTavrin to\nconfirm"},
        {"a https://placeholder.example.com/long b", 10, "a\nhttps://placeholder.example.com/long\nb"},
        {"as it is\n\nwhatever its width", 0, "as it is\n\nwhatever its width"},
        {"ends in a line feed\n", 40, "ends in a line feed\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrappedText(c.text, c.width), c.shown) << c.text;
}
