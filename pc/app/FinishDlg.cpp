#include "pc/app/FinishDlg.h"

#include "pc/res/resource.h"

BEGIN_MESSAGE_MAP(CFinishDlg, CDialog)
    ON_BN_CLICKED(IDCANCEL, OnNextPage)
END_MESSAGE_MAP()

CFinishDlg::CFinishDlg(CWnd* pParent) : CDialog(IDD_FINISH, pParent), m_nPage(0) {}

CFinishDlg::~CFinishDlg() {}

void CFinishDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CFinishDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(AfxLoadString(IDS_TITLE));
    SetDlgItemText(IDC_MESSAGE, AfxLoadString(IDS_FINISH_INTRO) + AfxLoadString(IDS_LED_WARNING));
    return TRUE;
}

// The first press finds m_nPage 0, changes the page and returns. The second finds 1 and goes
// through OnOK, so the dialog ends with IDOK although the button's identifier is IDCANCEL.
void CFinishDlg::OnNextPage() {
    if (m_nPage == 0) {
        SetDlgItemText(IDC_MESSAGE, AfxLoadString(IDS_HARD_RESET));
        HBITMAP picture = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_FULL_RESET));
        ::SendDlgItemMessageA(m_hWnd, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
        ++m_nPage;
        return;
    }
    OnOK();
}
