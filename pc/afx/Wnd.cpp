#include "pc/afx/Wnd.h"

#include <vector>

CWnd::~CWnd() {}

CWnd* CWnd::GetDlgItem(int nID) {
    HWND child = ::GetDlgItem(m_hWnd, nID);
    // Tested before the map is touched, so a missing child leaves no empty entry behind.
    if (!child)
        return nullptr;
    // The wrapper is made on first use and reused, so pointers handed out earlier stay valid. Its
    // handle is refreshed on each call in case the control was created anew.
    std::unique_ptr<CWnd>& wrapper = m_children[nID];
    if (!wrapper)
        wrapper.reset(new CWnd);
    wrapper->m_hWnd = child;
    return wrapper.get();
}

void CWnd::SetDlgItemText(int nID, const char* text) { ::SetDlgItemTextA(m_hWnd, nID, text); }

static void readWindowText(HWND hWnd, CString& text) {
    // WM_GETTEXT also reads controls of other threads and processes.
    LRESULT length = ::SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0);
    // One extra byte holds the terminator. The copied count sets the final length, because
    // WM_GETTEXTLENGTH may report more than the text needs.
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    LRESULT copied = ::SendMessageA(hWnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    text = CString(std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0));
}

void CWnd::SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

void CWnd::GetWindowText(CString& text) const { readWindowText(m_hWnd, text); }

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, nullptr); }

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        ::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

// Does no handling itself: it raises the flag that makes DispatchToMap return false. Outside a
// mapped handler the pointer is null and nothing happens.
LRESULT CWnd::Default() {
    if (m_pDefaultWanted)
        *m_pDefaultWanted = true;
    return 0;
}

const AfxMessageMap* CWnd::ThisMessageMap() {
    static const AfxMessageEntry entries[] = {{0, 0, 0, nullptr}};
    static const AfxMessageMap map = {nullptr, entries};
    return &map;
}

const AfxMessageMap* CWnd::GetMessageMap() const { return ThisMessageMap(); }

static bool entryMatches(const AfxMessageEntry& entry, UINT message, WPARAM wParam) {
    if (entry.message != message)
        return false;
    if (message != WM_COMMAND)
        return true;
    // WM_COMMAND carries the identifier in the low word and the notification code in the high
    // word: wParam 0x00000001 is identifier 1 with code 0.
    return entry.id == LOWORD(wParam) && entry.code == HIWORD(wParam);
}

// The first match ends the search even if its handler asks for Default(); base entries for the
// same message are then not tried.
bool CWnd::DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    for (const AfxMessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const AfxMessageEntry* entry = map->entries; entry->thunk; ++entry) {
            if (!entryMatches(*entry, message, wParam))
                continue;
            // Handlers may cause nested messages; each keeps its own flag.
            bool defaultWanted = false;
            bool* outer = m_pDefaultWanted;
            m_pDefaultWanted = &defaultWanted;
            result = entry->thunk(this, wParam, lParam);
            // Put back before the local flag goes out of scope, or a later Default() would write
            // through a dangling pointer.
            m_pDefaultWanted = outer;
            return !defaultWanted;
        }
    }
    return false;
}
