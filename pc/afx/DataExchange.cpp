#include "pc/afx/DataExchange.h"

#include "pc/afx/AfxMessageBox.h"
#include "pc/afx/Dialog.h"
#include "pc/afx/NumberText.h"
#include "pc/afx/ValidationMessages.h"

CDataExchange::CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hLastControl(nullptr), m_bFailed(false) {}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    m_hLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    return m_hLastControl;
}

void CDataExchange::Fail() {
    // Set before the control is checked, so the exchange stops even when there is no box to focus.
    m_bFailed = true;
    if (!m_hLastControl)
        return;
    // WM_NEXTDLGCTL keeps the dialog's default button and focus bookkeeping right.
    ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hLastControl), TRUE);
    ::SendMessageA(m_hLastControl, EM_SETSEL, 0, -1);
}

void ExchangeUnsignedText(CDataExchange* pDX, int nIDC, unsigned int& value) {
    if (pDX->Failed())
        return;
    HWND box = pDX->PrepareEditCtrl(nIDC);
    CWnd wrapper(box);
    if (!pDX->m_bSaveAndValidate) {
        wrapper.SetWindowText(unsignedText(value).c_str());
        return;
    }
    CString text;
    wrapper.GetWindowText(text);
    unsigned int parsed = 0;
    if (!parseUnsignedText(text.str(), parsed)) {
        AfxMessageBox(kPositiveIntegerMessage, MB_OK | MB_ICONEXCLAMATION, pDX->m_pDlgWnd->m_hWnd);
        pDX->Fail();
        return;
    }
    // Reached only after a successful parse; bad text leaves the field as it was.
    value = parsed;
}

// Both bounds are allowed. The exchange has already stored the value, so a failed check does not
// restore the field's earlier one.
void ValidateUnsignedRange(CDataExchange* pDX, unsigned int value, unsigned int minimum, unsigned int maximum) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate)
        return;
    if (value >= minimum && value <= maximum)
        return;
    std::string text = substituteArguments(kIntegerRangeMessage, unsignedText(minimum), unsignedText(maximum));
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION, pDX->m_pDlgWnd->m_hWnd);
    pDX->Fail();
}
