#include "pc/afx/Dialog.h"

#include <commctrl.h>

#include "pc/afx/DataExchange.h"
#include "pc/afx/WinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {}

// Templates may hold a progress bar; its class must be registered first.
static void registerCommonControls() {
    static bool registered = false;
    if (registered)
        return;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    registered = true;
}

// The main window is skipped when it is the dialog itself, which cannot be its own owner, or when
// it has no window yet.
static HWND defaultOwner(const CWnd* dialog) {
    HWND owner = ::GetActiveWindow();
    if (owner)
        return owner;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd != dialog && app->m_pMainWnd->m_hWnd)
        return app->m_pMainWnd->m_hWnd;
    return nullptr;
}

INT_PTR CDialog::DoModal() {
    registerCommonControls();
    // A given parent is used as it stands; the search for an owner runs only without one.
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : defaultOwner(this);
    return ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner, DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return !exchange.Failed();
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// When a check fails the dialog stays open, with the focus already on the box that failed.
void CDialog::OnOK() {
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Templates place the dialog at the owner's (or the screen's) top left corner.
void CDialog::CentreOnOwner() {
    RECT area;
    // A hidden or minimised owner gives no useful place on the screen, so the work area is used
    // instead.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner || !::IsWindowVisible(owner) || ::IsIconic(owner))
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    else
        ::GetWindowRect(owner, &area);
    RECT own;
    ::GetWindowRect(m_hWnd, &own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    // With an owner from 100 to 900 and a dialog 300 wide, left is 100 + (800 - 300) / 2 = 350. A
    // dialog wider than the area can come out negative, which is raised to 0 below.
    int left = area.left + ((area.right - area.left) - width) / 2;
    int top = area.top + ((area.bottom - area.top) - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, left < 0 ? 0 : left, top < 0 ? 0 : top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Messages whose handler result is the dialog procedure's own return value.
static bool returnsResultDirectly(UINT message) {
    switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
        return true;
    default:
        return false;
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam is the pointer DoModal() passed. The slot and m_hWnd must be set before the next
        // two calls, which work on the window.
        CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
        dialog->m_hWnd = hWnd;
        dialog->CentreOnOwner();
        return dialog->OnInitDialog();
    }
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG; the slot is still 0
    // then, and they get the default handling.
    CDialog* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hWnd, DWLP_USER));
    if (!dialog)
        return FALSE;
    // The window's last message: both links are cut, so the object no longer holds a dead handle.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hWnd, DWLP_USER, 0);
        dialog->m_hWnd = nullptr;
        return FALSE;
    }
    LRESULT result = 0;
    // FALSE tells the dialog manager that no handler took the message and that it should do its
    // default work.
    if (!dialog->DispatchToMap(message, wParam, lParam, result))
        return FALSE;
    // For other messages the return value only says "handled", so the result itself has to go
    // through DWLP_MSGRESULT.
    if (returnsResultDirectly(message))
        return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}
