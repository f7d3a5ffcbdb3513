// What the test harness tells a test of the device link about its
// surroundings, under Wine (TestEnvironment.cpp) or natively
// (TestEnvironmentPosix.cpp).
#pragma once

#include <string>

#include "pc/link/LocalPath.h"

#if defined(_WIN32)
// Paths in the tests are UTF-8, so a folder may have any character; the
// helpers below take them so and call the system's wide functions.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);

// A Unix path as this Wine process sees it (Z: maps the Unix root).
std::string windowsPathOf(const std::string& unixPath);
#endif

// A UTF-8 path as the link takes it.
LocalPath localPath(const std::string& utf8);

// folder, the platform's separator and name.
std::string pathIn(const std::string& folder, const std::string& name);

// A Unix path of the machine the tests run on, as this process names it.
std::string hostPath(const std::string& unixPath);

// The value of an environment variable, empty when unset.
std::string environmentValue(const char* name);

// Windows Sockets started once for the process (nothing to do elsewhere).
void startSocketsForTests();

// The simulated handheld's device root, without a trailing separator.
std::string simDeviceRoot();

// Where the simulated handheld keeps an uploaded file of that name, and
// whether it has one.
std::string simRemotePath(const std::string& name);
bool simRemoteExists(const std::string& name);

// A fresh, empty folder for this test's files (under the temporary folder),
// without a trailing separator.
std::string makeScratchFolder(const std::string& name);

// Whole-file helpers for fixtures.
void writeWholeFile(const std::string& path, const std::string& bytes);
bool readWholeFile(const std::string& path, std::string& bytes);
bool makeFolder(const std::string& path);
void removeFile(const std::string& path);
// A file of that size with nothing written in it; the file system keeps it sparse.
bool makeEmptyFileOfSize(const std::string& path, unsigned long long size);

// The threads this process runs now; -1 when the system cannot tell.
int threadsOfThisProcess();
