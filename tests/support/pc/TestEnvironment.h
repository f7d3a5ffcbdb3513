// What the test harness tells a Windows test about its surroundings.
#pragma once

#include <string>

// Paths in the tests are UTF-8, so a folder may have any character; the
// helpers below take them so and call the system's wide functions.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);

// The value of an environment variable, empty when unset.
std::string environmentValue(const char* name);

// A Unix path as this Wine process sees it (Z: maps the Unix root).
std::string windowsPathOf(const std::string& unixPath);

// The simulated handheld's device root, as a Windows path without trailing backslash.
std::string simDeviceRoot();

// Where the simulated handheld keeps an uploaded file of that name, and
// whether it has one.
std::string simRemotePath(const std::string& name);
bool simRemoteExists(const std::string& name);

// A fresh, empty folder for this test's files (under the build's temporary folder),
// as a Windows path without trailing backslash.
std::string makeScratchFolder(const std::string& name);

// Whole-file helpers for fixtures.
void writeWholeFile(const std::string& path, const std::string& bytes);
bool readWholeFile(const std::string& path, std::string& bytes);
