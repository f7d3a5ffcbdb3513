// Modal dialogs built from a template in the program's resources.
#pragma once

#include <windows.h>

#include "pc/afx/Wnd.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    // Without a parent the dialog is owned by the thread's active window, or
    // else by the application's main window.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog until EndDialog; -1 when it could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Moves values between the controls and the fields: into the fields and
    // checked when bSaveAndValidate, into the controls otherwise. FALSE when a
    // check failed (it has told the user and put the focus on the box).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Loads the controls (UpdateData(FALSE)); TRUE lets the system set the focus.
    virtual BOOL OnInitDialog();
    // The standard commands: OK saves and checks, then ends with IDOK; Cancel
    // ends with IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void CentreOnOwner();

    DECLARE_MESSAGE_MAP()
};
