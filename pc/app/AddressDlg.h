// The handheld's address, one box per number, checked on OK.
#pragma once

#include "pc/afx/Afx.h"

class CAddressDlg : public CDialog {
public:
    explicit CAddressDlg(CWnd* pParent = nullptr);
    ~CAddressDlg() override;

    unsigned int m_nOctet1;
    unsigned int m_nOctet2;
    unsigned int m_nOctet3;
    unsigned int m_nOctet4;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    // Puts the default address into the boxes; nothing is confirmed yet.
    void OnDefault();

    DECLARE_MESSAGE_MAP()
};
