// "romwright.exe /log" as an owner uses it: whole attempts through the wizard
// under Wine against the simulated handheld. Each failure's log names its
// cause in one line a person can read, a success's log tells the whole
// attempt, no log holds a bridge password, and without /log nothing is written.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pc/link/windows/BridgeSettings.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"
#include "tests/support/uidriver/UiDriver.h"
#include "tests/support/uidriver/WindowPng.h"
#include "pc/tests/wizard/WizardDriver.h"
#include "pc/res/resource.h"

namespace {

const char* const kPackageName = facts::packageFileName;
// Nothing listens here: the probe is refused.
const std::string kNobody[4] = {"127", "1", "6", "2"};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The first line of the log that holds every one of words, or "".
std::string lineWithAll(const std::string& log, const std::vector<std::string>& words) {
    for (const std::string& line : linesOf(log)) {
        bool all = true;
        for (const std::string& word : words)
            all = all && line.find(word) != std::string::npos;
        if (all)
            return line;
    }
    return std::string();
}

// The folder's files and their sizes.
std::map<std::string, unsigned long long> folderContents(const std::string& folder) {
    std::map<std::string, unsigned long long> contents;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(wide(folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return contents;
    do {
        const std::string name = utf8(entry.cFileName);
        if (name != "." && name != "..")
            contents[name] = static_cast<unsigned long long>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return contents;
}

std::string defaultAddress() {
    const int* n = facts::defaultDeviceAddressNumbers;
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

std::string temporaryLogPath() {
    char folder[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof folder, folder);
    return std::string(folder, length) + facts::attemptLogFileName;
}

class AttemptLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(forgetBridgePassword());
        m_shipped = bridgePassword();
        m_sim.Reset();
        m_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : m_name)
            if (c == '/')
                c = '-';
        m_folder = makeScratchFolder(m_name);
        ASSERT_TRUE(copyFile(programPath(), m_folder + "\\romwright.exe"));
        writeWholeFile(m_folder + "\\" + kPackageName, std::string(300000, 'p'));
        writeWholeFile(m_folder + "\\" + facts::imageFileName, imageWithVersion(0x0130));
        DeleteFileA(temporaryLogPath().c_str());
    }
    void TearDown() override {
        forgetBridgePassword();
        DeleteFileA(temporaryLogPath().c_str());
    }

    // One attempt from start to the end of the program: Update at address
    // (the simulator's unless given), then the failure's box answered and the
    // wizard cancelled, or the completion dialog read to its end. The text of
    // the failure's box, or "" when the attempt succeeded.
    std::string Attempt(const std::string& arguments, const std::string (*address)[4] = nullptr) {
        WizardProcess program;
        HWND wizard = startToIdle(program, m_folder, arguments);
        if (!wizard) {
            ADD_FAILURE() << "the wizard did not get to its idle screen";
            return "(no wizard)";
        }
        std::string numbers[4];
        simAddressNumbers(numbers);
        if (!setAddress(program, wizard, address ? *address : numbers)) {
            ADD_FAILURE() << "the address could not be set";
            return "(no address)";
        }
        clickButton(wizard, IDC_UPDATE);
        HWND end = program.WaitForWindow([](HWND w) { return isFinishDialog(w) || isProgramMessageBox(w); }, 300000);
        if (!end) {
            ADD_FAILURE() << "the attempt did not end";
            return "(no end)";
        }
        std::string shown;
        if (isFinishDialog(end)) {
            clickButton(end, IDCANCEL);
            waitUntil([&] { return controlText(end, IDC_MESSAGE) == programString(IDS_HARD_RESET); });
            clickButton(end, IDCANCEL);
        } else {
            shown = messageBoxText(end);
            clickButton(end, IDOK);
            waitUntil([&] { return isEnabled(control(wizard, IDCANCEL)); });
            clickButton(wizard, IDCANCEL);
        }
        EXPECT_TRUE(program.WaitForExit());
        return shown;
    }

    std::string Log(const std::string& path = "") {
        std::string log;
        EXPECT_TRUE(readWholeFile(path.empty() ? m_folder + "\\" + facts::attemptLogFileName : path, log)) << "no log";
        return log;
    }

    // Neither the shipped password nor one the owner set is anywhere in it,
    // and each PASS line the log shows is masked.
    void ExpectNoPassword(const std::string& log, const std::string& ownersPassword = "") {
        EXPECT_EQ(log.find(m_shipped), std::string::npos) << "the shipped password is in the log";
        if (!ownersPassword.empty()) {
            EXPECT_EQ(log.find(ownersPassword), std::string::npos) << "the owner's password is in the log";
        }
        for (const std::string& line : linesOf(log)) {
            if (line.find("PASS") != std::string::npos) {
                EXPECT_NE(line.find("PASS ******"), std::string::npos) << line;
            }
        }
    }

    // The attempt's failure: the message it showed, by its text, and the
    // result, each on a line of its own.
    void ExpectFailureTold(const std::string& log, UINT idMessage) {
        const std::string message = programString(idMessage);
        const std::string firstLine = message.substr(0, message.find('\n'));
        EXPECT_NE(lineWithAll(log, {"message shown", firstLine}), "") << "the message by its text";
        EXPECT_NE(lineWithAll(log, {"attempt: FAILED"}), "");
        EXPECT_EQ(lineWithAll(log, {"attempt: succeeded"}), "");
    }

    SimControl m_sim;
    std::string m_shipped;
    std::string m_name;
    std::string m_folder;
};

struct FailureCase {
    const char* name;
    const char* arguments;
    std::vector<std::pair<std::string, std::string>> switches;
    bool nobodyThere;
    UINT idMessage;
    // Words that one line of the log must hold together: the cause.
    std::vector<std::string> cause;
};

class AttemptLogFailure : public AttemptLogTest, public ::testing::WithParamInterface<FailureCase> {};

} // namespace

TEST_P(AttemptLogFailure, NamesTheCauseInOneLine) {
    const FailureCase& c = GetParam();
    for (const auto& setting : c.switches)
        m_sim.Set(setting.first, setting.second);
    const std::string shown = Attempt(c.arguments, c.nobodyThere ? &kNobody : nullptr);
    EXPECT_EQ(shown, programString(c.idMessage));

    const std::string log = Log();
    writeWholeFile(artifactPath(std::string("log-") + c.name + ".txt"), log);
    EXPECT_NE(lineWithAll(log, c.cause), "") << "no line names the cause; the log:\n" << log;
    ExpectFailureTold(log, c.idMessage);
    EXPECT_NE(lineWithAll(log, {"bridge password: the shipped default (none set with romwright.exe /password)"}), "")
        << log;
    ExpectNoPassword(log);
}

INSTANTIATE_TEST_SUITE_P(
    Causes,
    AttemptLogFailure,
    ::testing::Values(
        FailureCase{"BridgeNotListening", "/log", {}, true, IDS_CONNECT_FAILED, {"probe", "WSAECONNREFUSED (10061)"}},
        // The server's own answer to the store.
        FailureCase{"DiskFull", "/LOG", {{"ftp.disk_full", "1"}}, false, IDS_COPY_FAILED, {"ftp", "552"}},
        // Both sizes side by side.
        FailureCase{"ListingOneByteShort",
                    "-log",
                    {{"ftp.short_listing", facts::imageFileName}},
                    false,
                    IDS_COPY_FAILED,
                    {"16777215", "16777216"}},
        // The program's own limit: a minute without progress.
        FailureCase{
            "StalledDataConnection", "/log", {{"ftp.stall_after", "1048576"}}, false, IDS_COPY_FAILED, {"no progress"}},
        // Another bridge password: the bridge's refusals.
        FailureCase{"BridgeLoginRefused",
                    "/log",
                    {{"bridge.password", "not the shipped one"}, {"bridge.answer", "200 Command okay"}},
                    false,
                    IDS_INSTALL_FAILED,
                    {"bridge <", "530"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The simulator of this case starts with its FTP port closed (see CMakeLists.txt).
TEST_F(AttemptLogTest, FtpPortShutIsNamed) {
    const std::string shown = Attempt("/log");
    EXPECT_EQ(shown, programString(IDS_COPY_FAILED));
    const std::string log = Log();
    writeWholeFile(artifactPath("log-FtpPortShut.txt"), log);
    EXPECT_NE(lineWithAll(log, {"4242", "failed"}), "") << log;
    ExpectFailureTold(log, IDS_COPY_FAILED);
    ExpectNoPassword(log);
}

// An attempt that completes, with a password the owner set: the header, every
// step and the result, and neither password.
TEST_F(AttemptLogTest, SuccessTellsTheWholeAttempt) {
    const std::string owners = "harbour 7";
    ASSERT_TRUE(storeBridgePassword(owners));
    m_sim.Set("bridge.password", owners);
    m_sim.Set("bridge.answer", "200 Command okay");
    EXPECT_EQ(Attempt("/log"), "");

    const std::string log = Log();
    writeWholeFile(artifactPath("log-Success.txt"), log);
    const std::vector<std::vector<std::string>> told = {
        {"romwright.exe 1.0.0.1", "not a release build"},
        {"Windows "},
        {"program folder: ", m_folder},
        {kPackageName, "300000 bytes"},
        {facts::imageFileName, "16777216 bytes", "firmware version 1.30"},
        {"address: ", defaultAddress()},
        {"bridge password: the one set with romwright.exe /password"},
        {"wizard: Update pressed", m_sim.AddressText()},
        {"probe", "connected"},
        {"ftp: listed", kPackageName, "300000 bytes on the handheld"},
        {"transfer: done"},
        {"bridge > PASS ******"},
        {"bridge < 230"},
        {"bridge < 200 Command okay"},
        {"attempt: succeeded"},
        {"wizard: step", programString(IDS_SETUP_DONE)},
        {"program: ends"},
    };
    for (const auto& words : told)
        EXPECT_NE(lineWithAll(log, words), "") << "missing: " << words[0] << "\nthe log:\n" << log;
    ExpectNoPassword(log, owners);
}

TEST_F(AttemptLogTest, WithoutTheOptionNothingIsWritten) {
    m_sim.Set("bridge.answer", "200 Command okay");
    const auto before = folderContents(m_folder);
    EXPECT_EQ(Attempt(""), "");
    EXPECT_EQ(folderContents(m_folder), before);
    EXPECT_EQ(GetFileAttributesA(temporaryLogPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

// A stored password this account cannot unseal (a profile copied from another
// PC, say): the shipped default goes to the bridge, and the log says why.
TEST_F(AttemptLogTest, UnsealablePasswordIsNamed) {
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, bridgeSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const BYTE notSealed[] = {'n', 'o', 't', ' ', 's', 'e', 'a', 'l', 'e', 'd'};
    EXPECT_EQ(RegSetValueExA(key, bridgePasswordValue, 0, REG_BINARY, notSealed, sizeof notSealed), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Attempt("/log", &kNobody), programString(IDS_CONNECT_FAILED));
    const std::string log = Log();
    EXPECT_NE(lineWithAll(log, {"bridge password: the shipped default", "cannot be unsealed"}), "") << log;
    ExpectNoPassword(log);
}

// Where the program's folder takes no log (here a folder holds its name), the
// log goes to the user's temporary folder and says so.
TEST_F(AttemptLogTest, UnwritableFolderSendsTheLogToTheTemporaryFolder) {
    ASSERT_TRUE(CreateDirectoryA((m_folder + "\\" + facts::attemptLogFileName).c_str(), nullptr));
    EXPECT_EQ(Attempt("/log", &kNobody), programString(IDS_CONNECT_FAILED));
    const std::string log = Log(temporaryLogPath());
    EXPECT_NE(lineWithAll(log, {"log file: ", facts::attemptLogFileName}), "") << log;
    EXPECT_NE(lineWithAll(log, {"probe", "WSAECONNREFUSED"}), "") << log;
}
