// Runs a dialog modally on the test's thread while a driver thread works it
// through the UI driver, as a user would.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class CDialog;

// Starts driver on its own thread, runs dialog.DoModal() here and returns its
// result once both are done. Should the driver leave the dialog open (a
// failed expectation), it is closed so the test cannot hang.
INT_PTR runDialog(CDialog& dialog, const std::function<void()>& driver);

// The top-level window of this process with that caption, waited for.
HWND waitForOwnWindow(const std::string& caption, DWORD timeoutMs = 10000);
// A message box of this process, waited for.
HWND waitForOwnMessageBox(DWORD timeoutMs = 10000);
// Whether the window is gone within the time.
bool waitForGone(HWND window, DWORD timeoutMs = 10000);
