// The layer's standard message box: caption the application's name.
#pragma once

#include <windows.h>

// Without an owner, the thread's active window (or none) owns the box.
int AfxMessageBox(const char* text, UINT type = MB_OK | MB_ICONEXCLAMATION, HWND owner = nullptr);
int AfxMessageBox(UINT idText, UINT type = MB_OK | MB_ICONEXCLAMATION, HWND owner = nullptr);
