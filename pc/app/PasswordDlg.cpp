#include "pc/app/PasswordDlg.h"

#include <vector>

#include "pc/link/BridgeProtocol.h"
#include "pc/link/windows/BridgeSettings.h"
#include "pc/res/resource.h"

namespace {

// SecureZeroMemory is not optimised away, as a plain memset of memory about to be freed may be.
void wipe(char* bytes, size_t size) {
    if (size > 0)
        SecureZeroMemory(bytes, size);
}

} // namespace

CPasswordDlg::CPasswordDlg(CWnd* pParent) : CDialog(IDD_PASSWORD, pParent) {}

CPasswordDlg::~CPasswordDlg() { wipe(&m_strPassword[0], m_strPassword.size()); }

BOOL CPasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(AfxLoadString(IDS_PASSWORD_TITLE));
    SetDlgItemText(IDC_PASSWORD_PROMPT, AfxLoadString(IDS_PASSWORD_PROMPT));
    return TRUE;
}

void CPasswordDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Only ever read from the box: the stored value is never shown.
    if (!pDX->m_bSaveAndValidate)
        return;
    HWND hBox = pDX->PrepareEditCtrl(IDC_PASSWORD);
    std::vector<char> typed(static_cast<size_t>(::GetWindowTextLengthA(hBox)) + 1, '\0');
    int length = ::GetWindowTextA(hBox, typed.data(), static_cast<int>(typed.size()));
    // Wiped before the assignment, which may free the old storage or leave the tail of a longer
    // value in it.
    wipe(&m_strPassword[0], m_strPassword.size());
    m_strPassword.assign(typed.data(), length > 0 ? static_cast<size_t>(length) : 0);
    wipe(typed.data(), typed.size());
    // A refused value is removed from the field before the user is told.
    if (!isOneLinePassword(m_strPassword)) {
        wipe(&m_strPassword[0], m_strPassword.size());
        m_strPassword.clear();
        AfxMessageBox(IDS_PASSWORD_BAD_CHARACTER, MB_OK | MB_ICONEXCLAMATION, GetSafeHwnd());
        pDX->Fail();
    }
}

void setBridgePasswordByDialog() {
    CPasswordDlg dlg;
    CWinApp* app = AfxGetApp();
    if (app)
        app->m_pMainWnd = &dlg;
    INT_PTR result = dlg.DoModal();
    // The dialog is a local object, so the application must not keep its address beyond this
    // function.
    if (app)
        app->m_pMainWnd = nullptr;
    if (result != IDOK)
        return;
    bool saved = dlg.m_strPassword.empty() ? forgetBridgePassword() : storeBridgePassword(dlg.m_strPassword);
    if (!saved)
        ::MessageBoxA(nullptr, AfxLoadString(IDS_PASSWORD_NOT_SAVED), AfxLoadString(IDS_TITLE), MB_OK);
}
