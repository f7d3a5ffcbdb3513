// A thin wrapper of a window handle, and the base of the layer's windows.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "pc/afx/AfxString.h"
#include "pc/afx/MessageMap.h"
#include "pc/afx/Object.h"

class CWnd : public CObject {
public:
    CWnd() : m_hWnd(nullptr) {}
    explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
    ~CWnd() override;

    HWND m_hWnd;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The child with identifier nID, wrapped; nullptr when there is none. The
    // wrapper lives as long as this object. Use it on the window's own thread.
    CWnd* GetDlgItem(int nID);
    void SetDlgItemText(int nID, const char* text);

    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;

    BOOL ShowWindow(int nCmdShow);
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Window timers: starting one again with the same id restarts its period.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);

    HICON SetIcon(HICON hIcon, BOOL bBigIcon);

protected:
    // Asks for the system's own handling of the message being handled.
    LRESULT Default();

    // Handlers that message-map entries name; each leaves the message to the system.
    void OnPaint() { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    HCURSOR OnQueryDragIcon() {
        Default();
        return nullptr;
    }

    static const AfxMessageMap* ThisMessageMap();
    virtual const AfxMessageMap* GetMessageMap() const;

    // Runs the first matching handler of the message maps. False when no entry
    // matches or the handler asked for Default().
    bool DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    std::map<int, std::unique_ptr<CWnd>> m_children;
    bool* m_pDefaultWanted = nullptr;
};
