#include "pc/cli/UpdateRun.h"

#include <signal.h>
#include <sys/utsname.h>

#include <cstdio>
#include <ctime>
#include <iostream>

#include "pc/cli/ExitStatus.h"
#include "pc/cli/PasswordFile.h"
#include "pc/cli/ProgressBar.h"
#include "pc/cli/StopSignals.h"
#include "pc/cli/Terminal.h"
#include "pc/cli/WrappedText.h"
#include "pc/link/AppPath.h"
#include "pc/link/AttemptLog.h"
#include "pc/link/BridgeClient.h"
#include "pc/link/FtpTransfer.h"
#include "pc/link/ImageVersionProbe.h"
#include "pc/link/LinkClock.h"
#include "pc/link/LinkStop.h"
#include "pc/link/LocalFileSize.h"
#include "pc/link/WelcomeText.h"
#include "pc/res/StringTableText.h"
#include "cmake/SystemFacts.h"

#ifndef ROMWRIGHT_PC_VERSION
#define ROMWRIGHT_PC_VERSION ""
#endif
#ifndef ROMWRIGHT_RELEASE_COMMIT
#define ROMWRIGHT_RELEASE_COMMIT ""
#endif

namespace {

// The file named on the command line, else the one beside the program, else
// the one in the folder it is run from (where the unpacked zip is). Beside the
// program when neither is there, so that the message names that place.
LocalPath findFile(const std::string& named, const LocalPath& programDir, const char* name) {
    if (!named.empty())
        return named;
    unsigned long long size = 0;
    const LocalPath beside = pathInFolder(programDir, name);
    if (listedFileSize(beside, size))
        return beside;
    if (listedFileSize(name, size))
        return name;
    return beside;
}

void logHeader(const LocalPath& logPath, const LocalPath& programDir) {
    char when[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local;
    if (localtime_r(&now, &local))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    attemptLog("romwright-pc %s, %s%s; log started %s local time", ROMWRIGHT_PC_VERSION,
               ROMWRIGHT_RELEASE_COMMIT[0] ? "release commit " : "not a release build", ROMWRIGHT_RELEASE_COMMIT, when);
    utsname system;
    if (uname(&system) == 0)
        attemptLog("system: %s %s %s", system.sysname, system.release, system.machine);
    attemptLog("program folder: %s", localPathText(programDir).c_str());
    attemptLog("log file: %s", localPathText(logPath).c_str());
}

void logLocalFile(const LocalPath& path, bool isImage) {
    unsigned long long size = 0;
    if (!listedFileSize(path, size)) {
        attemptLog("file %s: missing", localPathText(path).c_str());
        return;
    }
    unsigned short version = 0;
    if (!isImage)
        attemptLog("file %s: %llu bytes", localPathText(path).c_str(), size);
    else if (readImageVersionFile(path, &version) == 0)
        attemptLog("file %s: %llu bytes, firmware version %x.%x (0x%04X)", localPathText(path).c_str(), size,
                   versionMajor(version), versionMinor(version), version);
    else
        attemptLog("file %s: %llu bytes, no firmware version can be read from it", localPathText(path).c_str(), size);
}

// A text as the terminal shows it best: broken at spaces within its width
// (one column spare, so that no line ends in the last one), or as it is
// where the output is no terminal.
std::string shown(const std::string& text) {
    const std::size_t columns = terminalColumns();
    return wrappedText(text, columns > 20 ? columns - 1 : 0);
}

// A failed step: its message, the log's line and its exit status; a step
// that a stop ended says so instead.
int failed(const char* message, const char* step, std::uint32_t start, int status) {
    const unsigned long spent = static_cast<unsigned long>(linkClockMs() - start);
    if (linkStopRequested()) {
        const char* what = stopSignal() == SIGTERM ? "a termination signal" : "Ctrl-C";
        std::cout << "\nStopped by " << what << " at the " << step << ".\n";
        attemptLog("attempt: STOPPED by the owner at the %s after %lu ms", step, spent);
        return exitStopped;
    }
    std::cout << "\n" << shown(message) << "\n";
    attemptLog("attempt: FAILED at the %s after %lu ms", step, spent);
    return status;
}

struct Progress {
    bool terminal;
    int shown;
};

void showProgress(int percent, void* context) {
    Progress& progress = *static_cast<Progress*>(context);
    if (percent == progress.shown)
        return;
    progress.shown = percent;
    if (progress.terminal)
        std::cout << "\r" << progressBar(percent, 40) << std::flush;
    else
        std::cout << progressLine(percent) << "\n" << std::flush;
}

} // namespace

int runUpdate(const CommandLine& line, const std::string& programName) {
    std::string password = facts::shippedBridgePassword;
    // Where the password came from, for whoever reads the log; never itself.
    const char* passwordOrigin = "the shipped default (neither --password-file nor --ask-password given)";
    if (!line.passwordFile.empty()) {
        passwordOrigin = "the first line of the file given with --password-file";
        const std::string problem = readPasswordFile(line.passwordFile, password);
        if (!problem.empty()) {
            std::cerr << programName << ": " << problem << "\n";
            return exitLocal;
        }
    } else if (line.askPassword) {
        if (!readPasswordWithoutEcho("Bridge password: ", password)) {
            std::cerr << programName << ": no terminal to type the bridge password on\n";
            return exitLocal;
        }
        passwordOrigin = "typed at the prompt of --ask-password";
        if (password.empty()) {
            password = facts::shippedBridgePassword;
            passwordOrigin = "the shipped default (nothing typed at the prompt of --ask-password)";
        }
    }

    const LocalPath programDir = CAppPath().GetProgramDir();
    const LocalPath packagePath = findFile(line.packagePath, programDir, facts::packageFileName);
    const LocalPath imagePath = findFile(line.imagePath, programDir, facts::imageFileName);
    const int* n = facts::defaultDeviceAddressNumbers;
    const DeviceAddress address = line.addressGiven ? line.address : DeviceAddress{n[0], n[1], n[2], n[3]};

    if (!line.logPath.empty()) {
        if (!openAttemptLog(line.logPath)) {
            std::cerr << programName << ": cannot write the log " << line.logPath << "\n";
            return exitLocal;
        }
        logHeader(line.logPath, programDir);
        logLocalFile(packagePath, false);
        logLocalFile(imagePath, true);
        attemptLog("address: %s (FTP port %u, bridge port %u)", deviceAddressText(address).c_str(),
                   static_cast<unsigned>(facts::ftpPort), static_cast<unsigned>(facts::bridgePort));
        attemptLog("bridge password: %s", passwordOrigin);
    }

    std::cout << pcText::title << "\n\n";
    unsigned short version = 0;
    if (readImageVersionFile(imagePath, &version) != 0) {
        std::cout << shown(pcText::badImage) << "\n(" << localPathText(imagePath) << ")\n";
        return exitBadFiles;
    }
    unsigned long long packageSize = 0;
    if (!listedFileSize(packagePath, packageSize)) {
        std::cout << shown(pcText::copyFailed) << "\n(no " << localPathText(packagePath) << ")\n";
        return exitBadFiles;
    }
    std::cout << shown(formatWelcome(pcText::welcome, version)) << "\n\n" << shown(pcText::instructions) << "\n\n";
    if (!line.yes && !askToGoOn("Begin the update? [y/N] ")) {
        attemptLog("welcome: not confirmed, nothing done");
        return exitDeclined;
    }

    const std::uint32_t start = linkClockMs();
    stopOnSignals();
    attemptLog("attempt: started, address %s", deviceAddressText(address).c_str());
    std::cout << "\n"
              << shown(std::string(pcText::checking) + pcText::doNotRemove) << "\n"
              << shown(pcText::pleaseWait) << "\n"
              << std::flush;
    if (!probeBridge(address, bridgeLimits.connectMs) || linkStopRequested())
        return failed(pcText::connectFailed, "connection probe", start, exitNoDevice);

    std::cout << "\n" << shown(std::string(pcText::transferring) + pcText::doNotRemove) << "\n" << std::flush;
    Progress progress = {outputIsTerminal(), -1};
    const bool transferred = transferUpdateFiles(address, packagePath, imagePath,
                                                 ProgressTarget{showProgress, &progress}) &&
                             !linkStopRequested();
    if (progress.terminal && progress.shown >= 0)
        std::cout << "\n";
    if (!transferred)
        return failed(pcText::copyFailed, "file transfer", start, exitTransfer);

    std::cout << "\n" << shown(std::string(pcText::installing) + pcText::doNotRemove) << "\n" << std::flush;
    if (!installAndStart(address, password, bridgeLimits) || linkStopRequested())
        return failed(pcText::installFailed, "install-and-start request", start, exitInstall);
    attemptLog("attempt: succeeded after %lu ms", static_cast<unsigned long>(linkClockMs() - start));

    std::cout << "\n"
              << shown(pcText::setupDone) << "\n\n"
              << shown(std::string(pcText::finishIntro) + pcText::ledWarning) << "\n\n"
              << shown(pcText::hardReset) << "\n";
    return exitUpdated;
}
