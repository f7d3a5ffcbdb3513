/*
 * Finds, reads and operates windows from outside the thread that owns them. Finders hand a
 * predicate to topWindows, which gathers the matches from EnumWindows. Reading sends messages with
 * a time limit, so a hung program delays the test instead of blocking it. Clicks, keys and
 * commands are posted and return before the program has acted, so a test has to wait before it
 * reads their effect; typeText sends its text and waits up to two seconds.
 */
#include "tests/support/uidriver/UiDriver.h"

#include <cstring>
#include <vector>

// The static text that holds a message box's message.
static const int kMessageBoxTextId = 0xFFFF;

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        // Tested before the clock, so even a time-out of 0 gets one try. A slow condition is not
        // interrupted and can overrun the limit.
        if (condition())
            return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms.
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        ::Sleep(20);
    }
}

bool settled(HWND window) {
    DWORD_PTR ignored = 0;
    // WM_NULL has no effect of its own; only the reply counts. 0 means no reply within 5 seconds,
    // or a handle that is no window.
    return ::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored) != 0;
}

namespace {

// Called directly and as an enumeration callback; param points to the caller's bool. With no
// rectangle and FALSE, GetUpdateRect only tells whether something is left to paint and leaves the
// region as it is.
BOOL CALLBACK findUnpainted(HWND window, LPARAM param) {
    if (::IsWindowVisible(window) && ::GetUpdateRect(window, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        // One unpainted window settles the answer, so the enumeration ends here.
        return FALSE;
    }
    return TRUE;
}

bool painted(HWND window) {
    bool unpainted = false;
    // EnumChildWindows covers descendants at every depth but not the window itself, which is
    // therefore looked at first.
    findUnpainted(window, reinterpret_cast<LPARAM>(&unpainted));
    if (!unpainted)
        ::EnumChildWindows(window, findUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

} // namespace

// One settled call may take 5 seconds by itself, so the whole wait can last longer than timeoutMs.
bool waitPainted(HWND window, DWORD timeoutMs) {
    // A window paints when its thread finds its queue empty: once the thread
    // has served a message and nothing is left to paint, the picture is current.
    return waitUntil([&] { return settled(window) && painted(window); }, timeoutMs);
}

namespace {

// Takes the criteria into collect and brings the matches back, since EnumWindows passes its
// callback a single LPARAM.
struct Search {
    DWORD processId;
    std::function<bool(HWND)> matches;
    std::vector<HWND> found;
};

// Returns TRUE for rejected windows too, because FALSE would end the enumeration.
BOOL CALLBACK collect(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    if (!::IsWindowVisible(window))
        return TRUE;
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // Compared before matches runs, as a predicate may send the window messages and wait seconds
    // for the replies.
    if (search->processId && owner != search->processId)
        return TRUE;
    if (search->matches(window))
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> topWindows(DWORD processId, const std::function<bool(HWND)>& matches) {
    // Can live on the stack: EnumWindows returns only after its last callback.
    Search search{processId, matches, {}};
    ::EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string classOf(HWND window) {
    char name[64] = "";
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

// A dialog with the message text's id and nothing but buttons and texts: a
// dialog of the program's own may also have a text of id 0xFFFF (-1).
bool isMessageBox(HWND window) {
    if (classOf(window) != "#32770" || !::GetDlgItem(window, kMessageBoxTextId))
        return false;
    // Walks the direct children only. The box's icon is a Static as well, so it passes.
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        std::string kind = classOf(child);
        // Window class names ignore case, so the comparison does too.
        if (_stricmp(kind.c_str(), "Button") != 0 && _stricmp(kind.c_str(), "Static") != 0)
            return false;
    }
    return true;
}

} // namespace

// A window that does not answer reads as an empty text, so an empty caption matches it as well as
// untitled windows.
HWND findWindow(const std::string& caption, DWORD processId) {
    std::vector<HWND> found = topWindows(processId, [&](HWND w) { return windowText(w) == caption; });
    return found.empty() ? nullptr : found.front();
}

HWND waitForWindow(const std::string& caption, DWORD processId, DWORD timeoutMs) {
    HWND window = nullptr;
    waitUntil([&] { return (window = findWindow(caption, processId)) != nullptr; }, timeoutMs);
    return window;
}

HWND findMessageBox(DWORD processId, const std::string& caption) {
    std::vector<HWND> found = topWindows(
        processId, [&](HWND w) { return isMessageBox(w) && (caption.empty() || windowText(w) == caption); });
    return found.empty() ? nullptr : found.front();
}

HWND waitForMessageBox(DWORD processId, DWORD timeoutMs, const std::string& caption) {
    HWND box = nullptr;
    waitUntil([&] { return (box = findMessageBox(processId, caption)) != nullptr; }, timeoutMs);
    return box;
}

std::vector<HWND> windowsOf(DWORD processId) {
    return topWindows(processId, [](HWND) { return true; });
}

std::string windowText(HWND window) {
    if (!window)
        return std::string();
    // WM_GETTEXT: GetWindowText does not ask controls of other processes.
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return std::string();
    // One byte more for the closing zero: a length of 5 gives 6 bytes, of which WM_GETTEXT reports
    // 5 copied. Text that has grown since the length was asked is cut to fit.
    std::vector<char> buffer(length + 1);
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                               SMTO_ABORTIFHUNG, 2000, &copied))
        return std::string();
    // A count that leaves no room for the closing zero is not believed and gives an empty string.
    return std::string(buffer.data(), copied < buffer.size() ? copied : 0);
}

std::string controlText(HWND dialog, int id) { return windowText(::GetDlgItem(dialog, id)); }

std::string messageBoxText(HWND box) { return controlText(box, kMessageBoxTextId); }

HICON messageBoxIcon(HWND box) {
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        LONG style = ::GetWindowLongA(child, GWL_STYLE);
        // Static types are numbers, not flags: SS_ICON is 3, while SS_CENTER is 1 and SS_RIGHT 2.
        // Hence the mask and the comparison instead of a bit test.
        if (!::IsWindowVisible(child) || (style & SS_TYPEMASK) != SS_ICON)
            continue;
        // Stays 0 when the child does not answer, and the loop goes on to the next one.
        DWORD_PTR icon = 0;
        ::SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
        if (icon)
            return reinterpret_cast<HICON>(icon);
    }
    return nullptr;
}

HWND control(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }

bool isEnabled(HWND window) { return window && ::IsWindowEnabled(window); }

bool isVisible(HWND window) { return window && ::IsWindowVisible(window); }

// GetFocus knows only the calling thread's own focus, so the window's thread is asked about
// instead.
HWND focusOf(HWND window) {
    GUITHREADINFO info;
    // GetGUIThreadInfo fails unless the size is set first.
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

bool editSelection(HWND edit, DWORD& start, DWORD& end) {
    start = end = 0;
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutA(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result))
        return false;
    // The reply packs both ends into 16 bits each: 0x00050002 is a selection from 2 to 5.
    // Positions above 65535 do not fit.
    start = LOWORD(result);
    end = HIWORD(result);
    return true;
}

// The button must exist: posted to a null handle, the message would land in the calling thread's
// own queue.
void clickButton(HWND dialog, int id) { ::PostMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Sent, not posted, because the system carries the string to another process only while the sender
// waits.
void typeText(HWND dialog, int id, const std::string& text) {
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                          SMTO_ABORTIFHUNG, 2000, &ignored);
}

void pressKey(HWND dialog, UINT virtualKey) {
    // The dialog's message loop hands keys of its focus to the dialog manager.
    HWND target = focusOf(dialog);
    // With no focus known, the dialog itself gets the key.
    if (!target)
        target = dialog;
    // The scan code goes into bits 16 to 23 above a repeat count of 1; bits 30 and 31 mark a key
    // that was down and is released. Scan code 0x1C gives 0x001C0001 for down and 0xC01C0001 for
    // up.
    UINT scan = ::MapVirtualKeyA(virtualKey, 0);
    ::PostMessageA(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    ::PostMessageA(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
}

void closeBox(HWND window) { ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// A zero high word and no control handle make it look like a menu choice.
void sendCommand(HWND dialog, int id) { ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
