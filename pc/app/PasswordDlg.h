// The command bridge password, typed by the handheld's owner into a masked box.
#pragma once

#include <string>

#include "pc/afx/Afx.h"

class CPasswordDlg : public CDialog {
public:
    explicit CPasswordDlg(CWnd* pParent = nullptr);
    // Wipes the typed value.
    ~CPasswordDlg() override;

    // What the box held when OK was pressed; empty asks for the shipped default.
    std::string m_strPassword;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

// Runs the dialog and, on OK, stores the typed value sealed for the current
// user, or removes the stored one when the box was left empty. Cancel changes
// nothing. A value that could not be stored is reported.
void setBridgePasswordByDialog();
