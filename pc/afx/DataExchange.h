// Data exchange between a dialog's controls and its fields, with checks.
//
// A dialog's DoDataExchange calls the exchange and check functions in order;
// after the first failure the remaining calls do nothing, so the exchange
// stops at the first invalid box.
#pragma once

#include <windows.h>

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

    // The control that later checks refer to.
    HWND PrepareEditCtrl(int nIDC);
    // Focus on the last prepared box with its whole text selected; stops the exchange.
    void Fail();
    bool Failed() const { return m_bFailed; }

private:
    HWND m_hLastControl;
    bool m_bFailed;
};

// Unsigned decimal text of box nIDC <-> value. Saving refuses anything but
// digits with optional blanks or tabs around them: "Please enter a positive integer.".
void ExchangeUnsignedText(CDataExchange* pDX, int nIDC, unsigned int& value);

// Saving only: value within [minimum, maximum], else
// "Please enter an integer between %1 and %2." on the last exchanged box.
void ValidateUnsignedRange(CDataExchange* pDX, unsigned int value, unsigned int minimum, unsigned int maximum);
