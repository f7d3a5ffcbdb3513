// The two pages shown once the handheld has taken over the update.
#pragma once

#include "pc/afx/Afx.h"

class CFinishDlg : public CDialog {
public:
    explicit CFinishDlg(CWnd* pParent = nullptr);
    ~CFinishDlg() override;

    BOOL OnInitDialog() override;

    // 0 while the first page shows, 1 once the second does.
    int m_nPage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    // The one button (it carries the Cancel identifier, so Enter, Escape and
    // the close box come here too): first the next page, then the end.
    void OnNextPage();

    DECLARE_MESSAGE_MAP()
};
