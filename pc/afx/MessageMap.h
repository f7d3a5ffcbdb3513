// Message maps: a table per window class that ties a message, or one control's
// command, to one member handler.
//
//   class CMyDlg : public CDialog { ... DECLARE_MESSAGE_MAP() };
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_MESSAGE(WM_APP + 1, OnPrivate)      // LRESULT OnPrivate(WPARAM, LPARAM)
//       ON_BN_CLICKED(IDC_GO, OnGo)            // void OnGo()
//       ON_COMMAND(IDOK, OnOK)                 // void OnOK()
//       ON_WM_TIMER()                          // void OnTimer(UINT_PTR nIDEvent)
//       ON_WM_PAINT()                          // void OnPaint()
//       ON_WM_QUERYDRAGICON()                  // HCURSOR OnQueryDragIcon()
//       ON_WM_SYSCOMMAND()                     // void OnSysCommand(UINT nID, LPARAM lParam)
//   END_MESSAGE_MAP()
//
// The derived class's table is searched before its base's, so a derived entry
// replaces the base's handling of the same message or command. A handler that
// wants the system's own handling as well calls Default().
#pragma once

#include <windows.h>

class CWnd;

typedef LRESULT (*AfxMessageThunk)(CWnd* window, WPARAM wParam, LPARAM lParam);

struct AfxMessageEntry {
    UINT message;          // WM_COMMAND for commands
    UINT id;               // commands: the control's identifier
    UINT code;             // commands: the notification code
    AfxMessageThunk thunk; // nullptr ends the table
};

struct AfxMessageMap {
    const AfxMessageMap* base;
    const AfxMessageEntry* entries;
};

// The entries' layout reads as a table; keep it as written.
// clang-format off
#define DECLARE_MESSAGE_MAP()                                  \
protected:                                                     \
    static const AfxMessageMap* ThisMessageMap();              \
    const AfxMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                 \
    const AfxMessageMap* theClass::GetMessageMap() const       \
    {                                                          \
        return ThisMessageMap();                               \
    }                                                          \
    const AfxMessageMap* theClass::ThisMessageMap()            \
    {                                                          \
        typedef theClass ThisClass;                            \
        typedef baseClass BaseClass;                           \
        static const AfxMessageEntry entries[] = {

#define END_MESSAGE_MAP()                                      \
            { 0, 0, 0, nullptr }                               \
        };                                                     \
        static const AfxMessageMap map = { BaseClass::ThisMessageMap(), entries }; \
        return &map;                                           \
    }

#define ON_MESSAGE(message, handler)                                      \
    { (message), 0, 0, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {    \
        return static_cast<ThisClass*>(w)->handler(wp, lp); } },

#define ON_COMMAND_CODE(id, code, handler)                                \
    { WM_COMMAND, (id), (code), [](CWnd* w, WPARAM, LPARAM) -> LRESULT { \
        static_cast<ThisClass*>(w)->handler(); return 0; } },

// Menu commands and buttons (BN_CLICKED is 0, as is a key's command).
#define ON_COMMAND(id, handler) ON_COMMAND_CODE(id, 0, handler)
#define ON_BN_CLICKED(id, handler) ON_COMMAND_CODE(id, BN_CLICKED, handler)

#define ON_WM_TIMER()                                                     \
    { WM_TIMER, 0, 0, [](CWnd* w, WPARAM wp, LPARAM) -> LRESULT {        \
        static_cast<ThisClass*>(w)->OnTimer(static_cast<UINT_PTR>(wp)); return 0; } },

#define ON_WM_PAINT()                                                     \
    { WM_PAINT, 0, 0, [](CWnd* w, WPARAM, LPARAM) -> LRESULT {           \
        static_cast<ThisClass*>(w)->OnPaint(); return 0; } },

#define ON_WM_QUERYDRAGICON()                                             \
    { WM_QUERYDRAGICON, 0, 0, [](CWnd* w, WPARAM, LPARAM) -> LRESULT {   \
        return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(w)->OnQueryDragIcon()); } },

#define ON_WM_SYSCOMMAND()                                                \
    { WM_SYSCOMMAND, 0, 0, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT { \
        static_cast<ThisClass*>(w)->OnSysCommand(static_cast<UINT>(wp), lp); return 0; } },
// clang-format on
