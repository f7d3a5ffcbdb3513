#include "pc/app/RomwrightDlg.h"

#include <commctrl.h>

#include "pc/app/AddressDlg.h"
#include "pc/link/AttemptLog.h"
#include "pc/app/AttemptLogStart.h"
#include "pc/app/FinishDlg.h"
#include "pc/app/UpdateEvent.h"
#include "pc/app/UpdateWorker.h"
#include "pc/link/WelcomeText.h"
#include "pc/afx/WinApp.h"

// Phase of the status line's blinking; kept across attempts.
static bool s_bBlinkOn = false;

namespace {

CString stepText(UINT idStep) { return AfxLoadString(idStep) + AfxLoadString(IDS_DO_NOT_REMOVE); }

// The attempt log names each step by the text the user reads.
void logStep(UINT idStep) { attemptLog("wizard: step %s", messageForLog(AfxLoadString(idStep)).c_str()); }

// The six controls of the button column, in the order they are switched.
const int kColumnControls[] = {IDC_UPDATE, IDC_IP_SETTING, IDCANCEL, IDC_UPDATE_LABEL, IDC_IP_LABEL, IDC_CANCEL_LABEL};

} // namespace

BEGIN_MESSAGE_MAP(CRomwrightDlg, CDialog)
    ON_MESSAGE(WM_UPDATE_EVENT, OnUpdateEvent)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_UPDATE, OnUpdate)
    ON_BN_CLICKED(IDC_IP_SETTING, OnIpSetting)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CRomwrightDlg::CRomwrightDlg(CWnd* pParent) : CDialog(IDD, pParent), m_bAttemptRunning(FALSE) {
    // LoadIcon returns a shared icon, so the destructor has nothing to destroy.
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CRomwrightDlg::~CRomwrightDlg() {}

void CRomwrightDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CRomwrightDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(AfxLoadString(IDS_TITLE));
    SetInstructions(AfxLoadString(IDS_INSTRUCTIONS));
    attemptLog("wizard: opened; checking the image");
    PostMessage(WM_UPDATE_EVENT, UEV_CHECK_IMAGE, 0);
    return TRUE;
}

// Ignored during an attempt: the worker was given this object's address, and the dialog must
// outlive it.
void CRomwrightDlg::OnOK() {
    if (m_bAttemptRunning)
        return;
    CDialog::OnOK();
}

void CRomwrightDlg::OnCancel() {
    if (m_bAttemptRunning)
        return;
    attemptLog("wizard: Cancel; the program ends");
    CDialog::OnCancel();
}

int CRomwrightDlg::ShowMessage(const CString& text, UINT type) {
    attemptLog("message shown: %s", messageForLog(text).c_str());
    const int answer = MessageBoxA(GetSafeHwnd(), text, AfxLoadString(IDS_TITLE), type);
    attemptLog("message closed with %s", answer == IDOK ? "OK" : answer == IDCANCEL ? "Cancel" : "another answer");
    return answer;
}

void CRomwrightDlg::CheckImage() {
    unsigned short version = 0;
    if (m_link.ReadImageVersion(&version) != 0) {
        attemptLog("wizard: the image cannot be read");
        ShowMessage(AfxLoadString(IDS_BAD_IMAGE));
        EndDialog(IDOK);
        return;
    }
    CString welcome = formatWelcome(AfxLoadString(IDS_WELCOME).str(), version);
    if (ShowMessage(welcome, MB_OKCANCEL) != IDOK) {
        attemptLog("wizard: the welcome was not accepted; the program ends");
        EndDialog(IDOK);
        return;
    }
    attemptLog("wizard: idle");
}

void CRomwrightDlg::OnUpdate() {
    m_bAttemptRunning = TRUE;
    attemptLog("wizard: Update pressed; the handheld's address is %s", m_link.AddressText().c_str());
    EnableControls(FALSE);
    logStep(IDS_CHECKING);
    SetInstructions(stepText(IDS_CHECKING));
    SetStatus(AfxLoadString(IDS_PLEASE_WAIT));
    if (!startUpdateWorker(this)) {
        ShowMessage(AfxLoadString(IDS_WORKER_FAILED));
        ReturnToIdle();
    }
}

void CRomwrightDlg::ReturnToIdle() {
    EnableControls(TRUE);
    SetInstructions(AfxLoadString(IDS_INSTRUCTIONS));
    SetStatus(CString());
    m_bAttemptRunning = FALSE;
    attemptLog("wizard: idle");
}

LRESULT CRomwrightDlg::OnUpdateEvent(WPARAM wParam, LPARAM lParam) {
    CWnd* pProgress = GetDlgItem(IDC_PROGRESS);
    switch (wParam) {
    case UEV_PROBE_DONE:
        if (lParam == 0) {
            logStep(IDS_TRANSFERRING);
            SetInstructions(stepText(IDS_TRANSFERRING));
            if (pProgress) {
                pProgress->SendMessage(PBM_SETRANGE32, 0, 100);
                pProgress->SendMessage(PBM_SETPOS, 0);
                pProgress->ShowWindow(SW_SHOW);
            }
            SetStatus(AfxLoadString(IDS_PLEASE_WAIT));
        } else {
            ShowMessage(AfxLoadString(IDS_CONNECT_FAILED));
            ReturnToIdle();
        }
        break;
    case UEV_TRANSFER_DONE:
        if (pProgress)
            pProgress->ShowWindow(SW_HIDE);
        if (lParam == 0) {
            logStep(IDS_INSTALLING);
            SetInstructions(stepText(IDS_INSTALLING));
        } else {
            ShowMessage(AfxLoadString(IDS_COPY_FAILED));
            ReturnToIdle();
        }
        break;
    case UEV_INSTALL_DONE:
        if (lParam == 0) {
            SetStatus(CString());
            logStep(IDS_SETUP_DONE);
            SetInstructions(AfxLoadString(IDS_SETUP_DONE));
            attemptLog("wizard: completion dialog shown");
            CFinishDlg finish;
            finish.DoModal();
            attemptLog("wizard: completion dialog closed; the program ends");
            // The worker has nothing left to do but return: the dialog may end.
            m_bAttemptRunning = FALSE;
            OnOK();
        } else {
            ShowMessage(AfxLoadString(IDS_INSTALL_FAILED));
            ReturnToIdle();
        }
        break;
    case UEV_PROGRESS:
        if (pProgress)
            pProgress->SendMessage(PBM_SETPOS, static_cast<WPARAM>(lParam));
        break;
    case UEV_CHECK_IMAGE:
        CheckImage();
        break;
    default:
        break;
    }
    return 0;
}

void CRomwrightDlg::SetInstructions(const CString& text) { SetDlgItemText(IDC_INSTRUCTIONS, text); }

void CRomwrightDlg::SetStatus(const CString& text) {
    // The text is only stored here; the timer draws it, so the line first changes about 500 ms
    // later. A new text during blinking replaces the old one and restarts the period.
    if (!text.IsEmpty()) {
        m_strStatus = text;
        SetTimer(IDT_BLINK, 500);
    } else {
        KillTimer(IDT_BLINK);
        SetDlgItemText(IDC_STATUS, "");
    }
}

// Covers the address button too, so the address cannot be edited from this dialog while an attempt
// runs.
void CRomwrightDlg::EnableControls(BOOL bEnable) {
    for (int id : kColumnControls) {
        if (CWnd* pControl = GetDlgItem(id))
            pControl->EnableWindow(bEnable);
    }
}

void CRomwrightDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == IDT_BLINK) {
        // The phase flips on each tick, giving half a second of text and half a second of blank.
        // As it is kept between attempts, the first tick may show either.
        s_bBlinkOn = !s_bBlinkOn;
        SetDlgItemText(IDC_STATUS, s_bBlinkOn ? static_cast<const char*>(m_strStatus) : "");
    }
    Default();
}

void CRomwrightDlg::OnSysCommand(UINT, LPARAM) { Default(); }

void CRomwrightDlg::OnPaint() {
    // A normal window is left to the system; only a minimised one has its icon drawn here.
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT paint;
    HDC hDC = BeginPaint(GetSafeHwnd(), &paint);
    // Has the background filled before the icon is drawn over it.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    // Centres the icon, with the added 1 rounding an odd gap up: a client width of 37 and an icon
    // of 32 give (37 - 32 + 1) / 2 = 3.
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    DrawIcon(hDC, x, y, m_hIcon);
    EndPaint(GetSafeHwnd(), &paint);
}

// Windows accepts an icon handle as a cursor handle, so the cast needs no conversion.
HCURSOR CRomwrightDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CRomwrightDlg::OnIpSetting() {
    CAddressDlg address;
    address.m_nOctet1 = static_cast<unsigned int>(m_link.m_nAddr1);
    address.m_nOctet2 = static_cast<unsigned int>(m_link.m_nAddr2);
    address.m_nOctet3 = static_cast<unsigned int>(m_link.m_nAddr3);
    address.m_nOctet4 = static_cast<unsigned int>(m_link.m_nAddr4);
    if (address.DoModal() == IDOK) {
        m_link.m_nAddr1 = static_cast<int>(address.m_nOctet1);
        m_link.m_nAddr2 = static_cast<int>(address.m_nOctet2);
        m_link.m_nAddr3 = static_cast<int>(address.m_nOctet3);
        m_link.m_nAddr4 = static_cast<int>(address.m_nOctet4);
        attemptLog("wizard: IP Setting: the address is now %s", m_link.AddressText().c_str());
    } else {
        attemptLog("wizard: IP Setting cancelled: the address stays %s", m_link.AddressText().c_str());
    }
}
