// The bridge client against the simulated handheld: what goes on the wire,
// byte for byte, and how each kind of reply, silence or refusal ends. The
// same source runs under Wine (romwright.exe's build) and natively
// (romwright-pc's builds).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "pc/link/BridgeClient.h"
#include "pc/link/BridgeProtocol.h"
#include "pc/link/BridgeReplies.h"
#include "pc/link/BridgeSocket.h"
#include "pc/link/LinkClock.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"

namespace {

// The space before the newline belongs to the wire form: it follows the argument even when the
// argument is empty.
const char installLine[] =
    "CALL QPE/Package installPackage(QString) /home/root/Documents/qpe-appROM_1.5.0-1_arm.ipk \n";
const char startLine[] = "CALL QPE/System execute(QString) romwright \n";

class BridgeWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.Reset();
        sim.Address(address.n1, address.n2, address.n3, address.n4);
    }

    // A login as the simulator records it: the password masked.
    std::string Login() { return "USER root\nPASS ******\n"; }

    bool Send(const char* channel, const char* message, const std::string& argument) {
        return sendBridgeCommand(address, channel, message, argument, password, limits);
    }

    // Milliseconds that call took.
    template <class Call> std::uint32_t Timed(Call call) {
        const std::uint32_t start = linkClockMs();
        call();
        return linkClockMs() - start;
    }

    SimControl sim;
    DeviceAddress address = {0, 0, 0, 0};
    std::string password = facts::shippedBridgePassword;
    BridgeLimits limits = bridgeLimits;
};

} // namespace

TEST_F(BridgeWireTest, InstallAndStartSendsBothCommandsByteForByte) {
    sim.Set("bridge.answer", "200 Command okay");
    EXPECT_TRUE(installAndStart(address, password, limits));
    EXPECT_EQ(sizeof installLine - 1, 90u);
    EXPECT_EQ(sizeof startLine - 1, 44u);
    // The shipped passwords of both sides agree: the default login is accepted.
    EXPECT_EQ(sim.Get("bridge.received"), Login() + installLine + Login() + startLine);
    EXPECT_EQ(sim.Get("bridge.connections"), "accepted\naccepted\n");
}

TEST_F(BridgeWireTest, InstallAndStartNeedsBothCommandsAndAlwaysSendsTheStart) {
    const std::string install =
        "QPE/Package\tinstallPackage(QString)\t/home/root/Documents/qpe-appROM_1.5.0-1_arm.ipk\n";
    const std::string start = "QPE/System\texecute(QString)\tromwright\n";
    struct Case {
        const char* replies;
        bool result;
    };
    const Case cases[] = {
        {"200 Command okay", true},
        {"500 Install failed|200 Command okay", false},
        {"200 Command okay|500 No such application", false},
        {"500 Install failed", false},
    };
    for (const Case& c : cases) {
        sim.Reset();
        sim.Set("bridge.answer", c.replies);
        EXPECT_EQ(installAndStart(address, password, limits), c.result) << "replies: " << c.replies;
        EXPECT_EQ(sim.Get("bridge.calls"), install + start) << "replies: " << c.replies;
    }
}

TEST_F(BridgeWireTest, ArgumentSpacesAreEscapedAndAnEmptyArgumentLeavesTwoSpaces) {
    struct Case {
        const char* argument;
        const char* line;
    };
    const Case cases[] = {
        {"/home/root/My Documents/a b.ipk",
         "CALL QPE/Package installPackage(QString) /home/root/My&0x20;Documents/a&0x20;b.ipk \n"},
        {"", "CALL QPE/Package installPackage(QString)  \n"},
    };
    for (const Case& c : cases) {
        sim.Reset();
        sim.Set("bridge.answer", "200 Command okay");
        EXPECT_TRUE(Send("QPE/Package", "installPackage(QString)", c.argument));
        EXPECT_EQ(sim.Get("bridge.received"), Login() + c.line);
        EXPECT_EQ(sim.Get("bridge.calls"), std::string("QPE/Package\tinstallPackage(QString)\t") + c.argument + "\n");
    }
}

TEST_F(BridgeWireTest, OnlyTheExactReplyLineCounts) {
    struct Case {
        const char* fault;
        const char* reply;
        bool result;
    };
    const Case cases[] = {
        {"", "200 Command okay", true}, {"crlf", "200 Command okay", false}, {"", "200 Command okay, and more", false},
        {"", "200 Command oka", false}, {"", "200 command okay", false},     {"refuse_login", "200 Command okay", true},
    };
    for (const Case& c : cases) {
        sim.Reset();
        sim.Set("bridge.fault", c.fault);
        sim.Set("bridge.answer", c.reply);
        EXPECT_EQ(Send("QPE/System", "execute(QString)", "romwright"), c.result)
            << "fault '" << c.fault << "', reply '" << c.reply << "'";
        EXPECT_EQ(sim.Get("bridge.received"), Login() + startLine) << "fault '" << c.fault << "'";
    }
}

TEST_F(BridgeWireTest, WrongPasswordIsNotLetIn) {
    sim.Set("bridge.password", "abcdef");
    EXPECT_FALSE(Send("QPE/System", "execute(QString)", "romwright"));
    EXPECT_EQ(sim.Get("bridge.calls"), "");
}

TEST_F(BridgeWireTest, BridgeThatClosesAtOnceFailsBothCommandsWithoutWaiting) {
    sim.Set("bridge.fault", "close");
    bool result = true;
    const std::uint32_t spent = Timed([&] { result = installAndStart(address, password, limits); });
    EXPECT_FALSE(result);
    EXPECT_LT(spent, 10000u) << "waited for a line that could never come";
    // The start is tried all the same.
    EXPECT_EQ(sim.Get("bridge.connections"), "accepted\naccepted\n");
}

TEST_F(BridgeWireTest, SilentBridgeFailsWithinTheLineLimit) {
    sim.Set("bridge.fault", "silent");
    limits.lineMs = 500;
    bool result = true;
    const std::uint32_t spent = Timed([&] { result = Send("QPE/System", "execute(QString)", "romwright"); });
    EXPECT_FALSE(result);
    EXPECT_GE(spent, 400u);
    EXPECT_LT(spent, 5000u) << "one silent line must not cost more than its limit";
    // The exchange ends with the line that ran out of time.
    EXPECT_EQ(sim.Get("bridge.received"), "");
}

// Every byte comes well within the line limit, yet the exchange as a whole
// runs out of time before the command is ever sent.
TEST_F(BridgeWireTest, DrippingBridgeFailsWithinTheExchangeLimit) {
    sim.Set("bridge.answer", "200 Command okay");
    sim.Set("bridge.drip", "0.2");
    limits.exchangeMs = 1000;
    EXPECT_FALSE(Send("QPE/System", "execute(QString)", "romwright"));
    EXPECT_EQ(sim.Get("bridge.calls"), "");
}

TEST_F(BridgeWireTest, ProbeOnlyConnects) {
    EXPECT_TRUE(probeBridge(address, limits.connectMs));
    // The probe exchanges nothing, so the simulator may record the connection
    // on its own thread only after the probe has returned.
    std::string connections;
    for (int wait = 0; wait < 250 && (connections = sim.Get("bridge.connections")).empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(connections, "accepted\n");
    EXPECT_EQ(sim.Get("bridge.received"), "");
}

TEST_F(BridgeWireTest, NothingListeningFailsEveryStepQuickly) {
    address.n4 = 99; // a loopback address where nothing listens
    bool probe = true;
    bool install = true;
    const std::uint32_t spent = Timed([&] {
        probe = probeBridge(address, limits.connectMs);
        install = installAndStart(address, password, limits);
    });
    EXPECT_FALSE(probe);
    EXPECT_FALSE(install);
    EXPECT_LT(spent, 5000u) << "a refused connection must fail at once";
}

// A listener whose accept queue is full leaves further connection requests
// unanswered: the connect limit, not the system's time-out, ends the wait.
TEST_F(BridgeWireTest, UnansweredConnectFailsWithinTheConnectLimit) {
    address.n4 = 98;
    unsigned char bytes[4];
    deviceAddressBytes(address.n1, address.n2, address.n3, address.n4, bytes);
    const LinkAddress at = bridgeSocketAddress(bytes);
    LinkAddress listening;
    int error = 0;
    const LinkSocket listener = listenAt(at, &listening, &error);
    ASSERT_NE(listener, noSocket) << systemErrorText(error);
    // The first fillers fill the queue; the rest find it full and give up.
    // Each has time enough to get in, however loaded the machine: one given
    // up too soon would leave the probe a place in the queue.
    LinkSocket fillers[4];
    for (LinkSocket& filler : fillers)
        filler = connectWithin(at, 250, &error);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    bool probe = true;
    const std::uint32_t spent = Timed([&] { probe = probeBridge(address, 500); });
    for (LinkSocket filler : fillers)
        closeSocket(filler);
    closeSocket(listener);

    EXPECT_FALSE(probe);
    if (spent < 400)
        GTEST_SKIP() << "this system refuses a full listener's requests instead of leaving them unanswered";
    EXPECT_LT(spent, 5000u);
}

// A bridge that sends without end costs a bounded line, and the line feed
// still ends it, so the exchange stays in step; no such line is the okay.
TEST(BridgeLine, ALineBeyondItsLimitIsHeldToItAndStillEndsAtItsLineFeed) {
    std::string line;
    const std::string sent = std::string(bridgeCommandOkay) + std::string(4 * facts::bridgeLongestLine, 'x');
    for (char c : sent)
        ASSERT_FALSE(takeLineByte(line, c));
    EXPECT_EQ(line.size(), facts::bridgeLongestLine);
    EXPECT_TRUE(takeLineByte(line, '\n'));
    EXPECT_FALSE(isCommandOkay(line));
}
