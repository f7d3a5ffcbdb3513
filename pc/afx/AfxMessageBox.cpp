#include "pc/afx/AfxMessageBox.h"

#include "pc/afx/AfxString.h"
#include "pc/afx/WinApp.h"

int AfxMessageBox(const char* text, UINT type, HWND owner) {
    if (!owner)
        owner = ::GetActiveWindow();
    return ::MessageBoxA(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT idText, UINT type, HWND owner) {
    CString text = AfxLoadString(idText);
    return AfxMessageBox(static_cast<const char*>(text), type, owner);
}
