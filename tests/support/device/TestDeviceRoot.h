// A device root laid out as the simulated handheld lays it out, for tests that
// run the device code in their own process. The host platform maps the flash
// and the hand-off window once per process, so one root serves a whole test
// program and its files are changed in place, never replaced.
#pragma once

#include <string>
#include <vector>

#include "tests/support/image/TestImages.h"

class TestDeviceRoot {
public:
    // Creates the root and names it in ROMWRIGHT_DEVICE_ROOT.
    TestDeviceRoot();
    ~TestDeviceRoot();

    std::string hostPath(const std::string& handheldPath) const;

    void setFirmwareModelCode(unsigned short model);
    void setAcLine(int acLineStatus);
    // The AC line field of /proc/apm as the kernel would print it, e.g. "0x01".
    void setAcLineField(const std::string& field);

    void putFile(const std::string& handheldPath, const std::vector<unsigned char>& bytes);
    void putFolder(const std::string& handheldPath);
    void removeImages();

    std::vector<std::string> platformLog() const;
    bool logHasLineStartingWith(const std::string& prefix) const;
    void clearPlatformLog();

    std::vector<unsigned char> window() const;
    bool windowIsAllZero() const;
    void zeroWindow();

private:
    std::string root;
};

extern const char* const primaryImagePath;
extern const char* const secondaryImagePath;
