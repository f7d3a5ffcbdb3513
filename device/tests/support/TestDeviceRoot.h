// A device root laid out as the simulated handheld lays it out, for tests that
// run the device code in their own process. The host platform maps the flash
// and the hand-off window once per process, so one root serves a whole test
// program and its files are changed in place, never replaced.
#pragma once

#include <string>
#include <vector>

#include "ImageLayout.h"

class TestDeviceRoot {
public:
    // Creates the root and names it in ROMWRIGHT_DEVICE_ROOT.
    TestDeviceRoot();
    ~TestDeviceRoot();

    std::string hostPath(const std::string& handheldPath) const;

    void setFirmwareModelCode(unsigned short model);
    void setAcLine(int acLineStatus);

    void putFile(const std::string& handheldPath, const std::vector<unsigned char>& bytes);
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

// An image of varied content, size bytes long, with the given model code and a
// checksum field checksumError away from the true sum.
std::vector<unsigned char> makeTestImage(unsigned short model, int checksumError = 0,
                                         unsigned long size = fullImageSize);
