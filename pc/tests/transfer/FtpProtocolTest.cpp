// The FTP client's reading of replies and listings, without a network: what
// real servers send, and what they may send that breaks a naive reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/link/FtpDataPort.h"
#include "pc/link/FtpListing.h"
#include "pc/link/FtpReply.h"
#include "pc/link/LinkLogText.h"

namespace {

// The codes of the whole replies in bytes, fed in pieces of piece bytes.
std::vector<int> replyCodes(const std::string& bytes, size_t piece) {
    // Both keep state between pieces: lines holds an unfinished line, reply the lines of an
    // unfinished multi-line reply. What is still unfinished at the end adds no code.
    CFtpLineBuffer lines;
    CFtpReply reply;
    std::vector<int> codes;
    // piece must not be 0, or the loop would never advance. The last piece may be shorter: the 11
    // bytes of "220 ready\r\n" in pieces of 3 go in as 3, 3, 3 and 2.
    for (size_t at = 0; at < bytes.size(); at += piece) {
        lines.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        std::string line;
        // One piece can complete several lines, so the buffer is emptied before more is added. Fed
        // whole, "331 password\n230 in\n" gives two lines and two codes from a single Add.
        while (lines.TakeLine(line))
            if (reply.AddLine(line)) {
                codes.push_back(reply.Code());
                // The next line starts a new reply, so nothing of the finished one may remain.
                reply.Clear();
            }
    }
    return codes;
}

struct ReplyCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

// A reply opened by "220-" ends only at a line with the same code followed by a space or by
// nothing; "230 not the end" within it is plain text. Preliminary replies are reported like
// others, and a line without a proper code gives a whole reply of code 0.
TEST(FtpReply, WholeRepliesAsRfc959HasThem) {
    const ReplyCase cases[] = {
        {"one line", "220 ready\r\n", {220}},
        {"bare line ends", "331 password\n230 in\n", {331, 230}},
        {"multi-line",
         "220-Welcome\r\n220-to the server\r\n 230 indented text\r\n230 not the end\r\n220 ready\r\n",
         {220}},
        {"last line only the code", "211-Features:\r\n MDTM\r\n211\r\n", {211}},
        {"a continuation of the same code is no end", "150-first\r\n150-second\r\n150 go\r\n226 done\r\n", {150, 226}},
        {"a greeting of another 2xx", "200 FTP server ready\r\n", {200}},
        {"preliminary replies, then the final one", "120 soon\r\n150 opening\r\n226 done\r\n", {120, 150, 226}},
        {"no code", "hello\r\n", {0}},
        {"code without separator", "220ready\r\n", {0}},
        {"not yet ended", "220-Welcome\r\n220-", {}},
    };
    for (const ReplyCase& c : cases)
        for (size_t piece : {size_t(1), size_t(3), c.bytes.size()})
            EXPECT_EQ(replyCodes(c.bytes, piece), c.codes) << c.name << ", pieces of " << piece;
}

TEST(FtpReply, ALongLineKeepsOnlyItsStart) {
    CFtpLineBuffer lines;
    // Longer than the limit by far, and without a line end yet, so the buffer has to drop bytes
    // while the line is still arriving.
    const std::string longLine = "220 " + std::string(3 * CFtpLineBuffer::longestLine, 'x');
    lines.Add(longLine.data(), longLine.size());
    // The first two of these 12 bytes end the long line. The dropped rest must not spill into the
    // next line, which has to come out whole.
    lines.Add("\r\n221 next\r\n", 12);
    std::string line;
    ASSERT_TRUE(lines.TakeLine(line));
    EXPECT_EQ(line.size(), CFtpLineBuffer::longestLine);
    ASSERT_TRUE(lines.TakeLine(line));
    EXPECT_EQ(line, "221 next");
    EXPECT_FALSE(lines.TakeLine(line));
}

TEST(FtpReply, LoggedLinesShowControlCharactersAndPortArgumentsAreSixNumbers) {
    // The length of 10 is given because the text ends in a NUL that a plain literal would lose.
    // Space and letters stay as they are; the tab, 0x1B, 0xFF and the NUL become \x and two hex
    // digits.
    EXPECT_EQ(printableLine(std::string("220 a\tb\x1b\xff\0", 10)), "220 a\\x09b\\x1B\\xFF\\x00");
    // The address goes out byte by byte, highest first, then the port as high and low byte: 0x1234
    // is 0x12 and 0x34, so 18,52.
    EXPECT_EQ(portArgument(0x7F000001, 0x1234), "127,0,0,1,18,52");
}

// Addresses are numbers with the first byte highest, so 0x7F at the top means loopback. A
// connection is allowed from the very address of the handheld, or when both addresses are
// loopback; sharing a network, or loopback on one side only, is not enough.
TEST(FtpDataPort, TheHandheldsHostMayConnectAndNoOtherHostMay) {
    struct Case {
        const char* name;
        unsigned long handheld;
        unsigned long from;
        bool allowed;
    };
    const Case cases[] = {
        {"the handheld itself", 0xC0A881C9, 0xC0A881C9, true},
        {"another host of its network", 0xC0A881C9, 0xC0A88105, false},
        {"a program on this PC", 0xC0A881C9, 0x7F000001, false},
        {"an unbound server on loopback", 0x7F140101, 0x7F000001, true},
        {"another loopback address", 0x7F000001, 0x7F140101, true},
        {"a real host to a handheld on loopback", 0x7F140101, 0xC0A881C9, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataConnectionAllowed(c.handheld, c.from), c.allowed) << c.name;
}

const std::string us = "qpe-appROM_1.5.0-1_arm.ipk";
const std::string folder = "/home/root/Documents";
// Below any file size, so that a file found with 0 bytes would still differ from one not found.
const int notListed = -1;

struct ListingCase {
    const char* name;
    std::string listing;
    long long size; // notListed when the file must not be found
};

// A size counts only from a single plain file whose whole name matches, listed in the folder
// itself. Two entries of the name, even a link beside the right file, make the answer not found
// rather than a guess.
TEST(FtpListing, TheSizeIsThatOfTheWholeNameInTheFolderItself) {
    // Ends its own line, so cases can put it before or after other lines and headers.
    const std::string ours = "-rw-r--r--   1 root     root       300000 Jan 01 10:00 " + us + "\r\n";
    // Lines before the first header belong to the folder; after a header, entries count only if it
    // names the folder. In the case of the line cut at the limit, the fixed text is 18 + 21 = 39
    // characters, so the padding makes the kept part exactly longestLine long, ending in our name.
    // Only the knowledge that it was cut tells it from a real match.
    const ListingCase cases[] = {
        {"pyftpdlib", ours, 300000},
        {"bare line ends and no last line end", "-rw-r--r-- 1 root root 300000 Jan  1  2026 " + us, 300000},
        {"empty line at the end", "total 1\r\n" + ours + "\r\n", 300000},
        {"no group, numeric owner", "-rw-r--r-- 1 1000 300000 Dec 31 23:59 " + us + "\n", 300000},
        {"name with spaces listed first", "-rw-r--r-- 1 root root 9 Jan 01 10:00 " + us + " old\r\n" + ours, 300000},
        {"only a longer name", "-rw-r--r-- 1 root root 9 Jan 01 10:00 " + us + " old\r\n", notListed},
        {"a folder of that name", "drwxr-xr-x 2 root root 4096 Jan 01 10:00 " + us + "\r\n", notListed},
        {"a link of that name", "lrwxrwxrwx 1 root root 9 Jan 01 10:00 " + us + " -> elsewhere\r\n", notListed},
        {"ls -R without a first header",
         "total 2\r\ndrwxr-xr-x 2 root root 4096 Jan 01 10:00 old\r\n" + ours +
             "\r\n./old:\r\ntotal 1\r\n-rw-r--r-- 1 root root 9 Jan 01 10:00 " + us + "\r\n",
         300000},
        {"ls -R, ours only in a subfolder",
         ".:\r\ntotal 1\r\ndrwxr-xr-x 2 root root 4096 Jan 01 10:00 old\r\n\r\n./old:\r\n" + ours, notListed},
        {"ls -R, subfolder first, then the folder by its path",
         "./old:\r\n-rw-r--r-- 1 root root 9 Jan 01 10:00 " + us + "\r\n\r\n" + folder + ":\r\n" + ours, 300000},
        {"a colon line is a header, with no empty line before it", "total 1\r\nnotes:\r\n" + ours, notListed},
        {"ls -R without empty lines, ours only in a subfolder",
         "total 1\r\ndrwxr-xr-x 3 root root 4096 Jan 01 10:00 application\r\n./application:\r\n"
         "drwxr-xr-x 2 root root 4096 Jan 01 10:00 octet-stream\r\n./application/octet-stream:\r\n"
         "-rw-r--r-- 1 root root 16777216 Jan 01 10:00 " +
             us + "\r\n",
         notListed},
        {"ls -R without empty lines, ours first",
         ours + "./old:\r\n-rw-r--r-- 1 root root 9 Jan 01 10:00 " + us + "\r\n", 300000},
        {"ls -R, a header of the folder with a slash", ".:\r\n./old:\r\n\r\n" + folder + "/:\r\n" + ours, 300000},
        {"two entries of our name", ours + "-rw-r--r-- 1 root root 9 Jan 01 10:00 " + us + "\r\n", notListed},
        {"a link and a file of our name", "lrwxrwxrwx 1 root root 9 Jan 01 10:00 " + us + " -> elsewhere\r\n" + ours,
         notListed},
        {"a line cut at the limit whose kept part ends in our name",
         "-rw-r--r-- 1 root " + std::string(CFtpLineBuffer::longestLine - 39 - us.size(), 'g') +
             " 300000 Dec 18 23:58 " + us + ".and-more-of-a-longer-name\r\n",
         notListed},
        {"a cut line may be a header", "./" + std::string(CFtpLineBuffer::longestLine, 'd') + ":\r\n" + ours,
         notListed},
        {"German months", "-rw-r--r-- 1 root root 9 Okt  3 10:00 x\r\n-rw-r--r-- 1 root root 300000 Mai  3 10:00 " + us,
         300000},
        {"a UTF-8 month", "-rw-r--r-- 1 root root 300000 M\xC3\xA4r 3 10:00 " + us, 300000},
        {"a long month", "-rw-r--r-- 1 root root 300000 June 3 2026 " + us, 300000},
        {"a French month with its dot", "-rw-r--r-- 1 root root 300000 janv. 3 10:00 " + us, 300000},
        {"the day first", "-rw-r--r-- 1 root root 300000  3. Okt 10:00 " + us, 300000},
        {"a Japanese month", "-rw-r--r-- 1 root root 300000  1\xE6\x9C\x88  3 10:00 " + us, 300000},
        {"seconds and a one-digit hour", "-rw-r--r-- 1 root root 300000 Jan  1  9:05:00 " + us, 300000},
        {"two spaces before the name", "-rw-r--r-- 1 root root 300000 Jan  1 10:00  " + us, 300000},
        {"tabs between fields", "-rw-r--r--\t1\troot\troot\t300000\tJan\t1\t10:00\t" + us, 300000},
        {"long ISO", "-rw-r--r-- 1 root root 300000 2027-01-01 10:00 " + us, 300000},
        {"full ISO", "-rw-r--r-- 1 root root 300000 2027-01-01 10:00:00.123456789 +0100 " + us, 300000},
        {"short ISO", "-rw-r--r-- 1 root root 300000 01-01 10:00 " + us, 300000},
        {"DOS", "01-01-27  10:00AM       <DIR>          old\r\n01-01-27  10:00AM               300000 " + us + "\r\n",
         300000},
        {"DOS with four-digit years and a longer name first",
         "01-01-2027  10:00AM                    9 " + us + " old\r\n01-01-2027  10:00PM               300000 " + us +
             "\r\n",
         300000},
        {"DOS folder of that name", "01-01-27  10:00AM       <DIR>          " + us + "\r\n", notListed},
        {"nothing", "", notListed},
        {"junk", "\x01\x02 garbage line\r\n550 No files found\r\n", notListed},
        {"a size too large for 64 bits", "-rw-r--r-- 1 root root 99999999999999999999 Jan 01 10:00 " + us + "\r\n",
         notListed},
    };
    for (const ListingCase& c : cases) {
        // The last size is larger than the listing, so it goes in with one Add. The empty listing
        // gets no Add at all, only End.
        for (size_t piece : {size_t(1), size_t(7), c.listing.size() + 1}) {
            // A new scan for each piece size, as entries and the current section carry over from
            // one Add to the next.
            CListingScan scan(us, folder);
            for (size_t at = 0; at < c.listing.size(); at += piece)
                scan.Add(c.listing.data() + at, std::min(piece, c.listing.size() - at));
            // Several cases have no line end after their last entry; only End tells the scan that
            // this line is complete.
            scan.End();
            // The size is read only when a file was found; otherwise the result is notListed.
            EXPECT_EQ(scan.Found() ? static_cast<long long>(scan.Size()) : notListed, c.size)
                << c.name << ", pieces of " << piece;
        }
    }
}

TEST(FtpListing, OneLineReadAsAnEntry) {
    ListedEntry entry;
    // The name is all that follows the single space after the time, so its double space and its
    // trailing space must survive.
    ASSERT_TRUE(readListingLine("-rw-r--r--   1 root     root   17077216 Jan 01 10:00 a name  with spaces ", entry));
    EXPECT_EQ(entry.name, "a name  with spaces ");
    EXPECT_EQ(entry.size, 17077216u);
    EXPECT_TRUE(entry.plainFile);
    EXPECT_FALSE(readListingLine("total 12", entry));
    EXPECT_FALSE(readListingLine("./old:", entry));
    // The line stops after the time and has no name, so it must not pass as an entry.
    EXPECT_FALSE(readListingLine("-rw-r--r-- 1 root root 12 Jan 01 10:00", entry));
}

} // namespace
