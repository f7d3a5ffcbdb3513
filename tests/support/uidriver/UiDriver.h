// Drives Win32 windows the way a user would, for GUI tests: find a window by
// its caption, read its texts and states, type into boxes, press buttons and
// keys, and wait for things to happen. Works on windows of this process (from
// a thread other than the one running the dialog) and of other processes.
//
// Finding (processId 0 means any process; only visible top-level windows count):
//   findWindow(caption, processId)               a window with exactly that caption
//   waitForWindow(caption, processId, timeoutMs) the same, polled until it appears
//   findMessageBox(processId, caption)           a message box (class "#32770" with a
//                                                static text of id 0xFFFF and only buttons
//                                                and texts); caption "" = any
//   waitForMessageBox(processId, timeoutMs, caption)
//   windowsOf(processId)                         every visible top-level window
// Reading:
//   windowText(hwnd), controlText(dialog, id)    by WM_GETTEXT, also across processes
//   messageBoxText(box)                          the box's message
//   messageBoxIcon(box)                          the icon it shows, nullptr for none (the
//                                                system's are LoadIcon(nullptr, IDI_...))
//   control(dialog, id), isEnabled(hwnd), isVisible(hwnd)
//   focusOf(hwnd)                                the focus of hwnd's thread
//   editSelection(edit, start, end)
// Acting (all posted, so an action that opens a modal box does not block the test):
//   clickButton(dialog, id)                      BM_CLICK on the button
//   typeText(dialog, id, text)                   replaces the box's text (WM_SETTEXT)
//   pressKey(dialog, vk)                         key down and up to the dialog's focus,
//                                                as the keyboard delivers it (VK_RETURN,
//                                                VK_ESCAPE, ...)
//   closeBox(hwnd)                               the close box (WM_SYSCOMMAND SC_CLOSE)
//   sendCommand(dialog, id)                      WM_COMMAND id, as a menu or key would
// Waiting:
//   waitUntil(condition, timeoutMs)              polls every 20 ms; false on time-out
//   settled(hwnd)                                true once hwnd's thread has served a
//                                                message sent to it: what it was doing
//                                                when asked is done, or waits in a
//                                                message loop (a box it opened, say)
//   waitPainted(hwnd, timeoutMs)                 until hwnd and its children have no
//                                                part left to paint
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs);
bool settled(HWND window);
bool waitPainted(HWND window, DWORD timeoutMs = 5000);

HWND findWindow(const std::string& caption, DWORD processId = 0);
HWND waitForWindow(const std::string& caption, DWORD processId, DWORD timeoutMs);
HWND findMessageBox(DWORD processId, const std::string& caption = "");
HWND waitForMessageBox(DWORD processId, DWORD timeoutMs, const std::string& caption = "");
std::vector<HWND> windowsOf(DWORD processId);

std::string windowText(HWND window);
std::string controlText(HWND dialog, int id);
std::string messageBoxText(HWND box);
HICON messageBoxIcon(HWND box);
HWND control(HWND dialog, int id);
bool isEnabled(HWND window);
bool isVisible(HWND window);
HWND focusOf(HWND window);
bool editSelection(HWND edit, DWORD& start, DWORD& end);

void clickButton(HWND dialog, int id);
void typeText(HWND dialog, int id, const std::string& text);
void pressKey(HWND dialog, UINT virtualKey);
void closeBox(HWND window);
void sendCommand(HWND dialog, int id);
