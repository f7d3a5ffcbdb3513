#include "pc/app/AddressDlg.h"

#include "cmake/SystemFacts.h"
#include "pc/res/resource.h"

BEGIN_MESSAGE_MAP(CAddressDlg, CDialog)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CAddressDlg::CAddressDlg(CWnd* pParent)
    : CDialog(IDD_ADDRESS, pParent), m_nOctet1(0), m_nOctet2(0), m_nOctet3(0), m_nOctet4(0) {}

CAddressDlg::~CAddressDlg() {}

void CAddressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    ExchangeUnsignedText(pDX, IDC_OCTET1, m_nOctet1);
    // The check is given no control identifier, so it stays directly behind the exchange of its
    // own box.
    ValidateUnsignedRange(pDX, m_nOctet1, 1, 255);
    ExchangeUnsignedText(pDX, IDC_OCTET2, m_nOctet2);
    ValidateUnsignedRange(pDX, m_nOctet2, 1, 255);
    ExchangeUnsignedText(pDX, IDC_OCTET3, m_nOctet3);
    ValidateUnsignedRange(pDX, m_nOctet3, 1, 255);
    ExchangeUnsignedText(pDX, IDC_OCTET4, m_nOctet4);
    ValidateUnsignedRange(pDX, m_nOctet4, 1, 255);
}

void CAddressDlg::OnDefault() {
    m_nOctet1 = facts::defaultDeviceAddressNumbers[0];
    m_nOctet2 = facts::defaultDeviceAddressNumbers[1];
    m_nOctet3 = facts::defaultDeviceAddressNumbers[2];
    m_nOctet4 = facts::defaultDeviceAddressNumbers[3];
    // Without this the boxes would keep their old text, and OK would read that back over the
    // defaults.
    UpdateData(FALSE);
}
