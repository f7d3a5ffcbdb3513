// The wizard dialog: greeting with the image's version, the update attempt's
// steps, its blinking status line and progress, and every failure.
#pragma once

#include <windows.h>

#include "pc/afx/AfxString.h"
#include "pc/link/windows/DeviceLink.h"
#include "pc/afx/Dialog.h"
#include "pc/res/resource.h"

class CRomwrightDlg : public CDialog {
public:
    explicit CRomwrightDlg(CWnd* pParent = nullptr);
    ~CRomwrightDlg() override;

    enum { IDD = IDD_ROMWRIGHT_DIALOG };

    CString m_strStatus;
    CDeviceLink m_link;
    HICON m_hIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Ignored while an attempt runs: its worker uses this dialog and m_link.
    void OnOK() override;
    void OnCancel() override;

    LRESULT OnUpdateEvent(WPARAM wParam, LPARAM lParam);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnUpdate();
    void OnIpSetting();
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    void CheckImage();
    void ReturnToIdle();
    void SetInstructions(const CString& text);
    void SetStatus(const CString& text);
    void EnableControls(BOOL bEnable);
    int ShowMessage(const CString& text, UINT type = MB_OK);

    // From Update until the attempt's last event has been handled.
    BOOL m_bAttemptRunning;
};
