#include "pc/afx/AfxString.h"

#include <vector>

#include "pc/afx/WinApp.h"

BOOL CString::LoadString(UINT id) {
    // LoadStringA gives no length up front; grow until the text fits.
    std::vector<char> buffer(256);
    for (;;) {
        int length = ::LoadStringA(AfxGetResourceHandle(), id, buffer.data(), static_cast<int>(buffer.size()));
        if (length <= 0) {
            m_text.clear();
            return FALSE;
        }
        // LoadStringA cuts a long text to fit, so 255 characters in a 256-byte buffer may be
        // incomplete and the load is repeated with 512.
        if (length < static_cast<int>(buffer.size()) - 1) {
            m_text.assign(buffer.data(), length);
            return TRUE;
        }
        buffer.resize(buffer.size() * 2);
    }
}

CString AfxLoadString(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}
