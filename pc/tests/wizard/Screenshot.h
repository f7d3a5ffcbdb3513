// Screenshots of windows as PNG files, kept as test artifacts.
#pragma once

#include <windows.h>

#include <string>

// Saves what the screen shows inside hWnd's outer rectangle (menus and boxes
// above it included) to path. False when the screen could not be read or the
// file not written.
bool saveWindowPng(HWND hWnd, const std::string& path);
