// Screenshots of windows as PNG files, kept as test artifacts for reviewers.
#pragma once

#include <windows.h>

#include <string>

// What the screen shows inside hWnd's outer rectangle (boxes above it
// included). False when the screen could not be read or the file not written.
bool saveWindowPng(HWND window, const std::string& path);
// What the screen shows inside area, in screen coordinates.
bool saveScreenAreaPng(const RECT& area, const std::string& path);

// Path of name in the build tree's test artifacts folder (created on demand).
std::string artifactPath(const std::string& name);
