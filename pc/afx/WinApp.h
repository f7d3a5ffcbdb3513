// The one application object and the program's start.
//
// A program defines exactly one global object of a class derived from CWinApp
// and overrides InitInstance. The layer's WinMain (link romwright_afx_main)
// runs it: InitInstance returning FALSE ends the program at once; TRUE runs a
// message loop until WM_QUIT.
#pragma once

#include <windows.h>

#include "pc/afx/AfxString.h"
#include "pc/afx/Object.h"

class CWnd;

class CWinApp : public CObject {
public:
    // Without a name the application is named after its program file, without
    // the extension, once the program starts.
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    // The system draws its controls three-dimensional already; kept for the
    // start-up sequence.
    BOOL Enable3dControlsStatic();

    HINSTANCE m_hInstance;
    LPSTR m_lpCmdLine;
    int m_nCmdShow;
    CString m_strAppName;
    CWnd* m_pMainWnd;
};

CWinApp* AfxGetApp();
// The application's name, or the program file's name when there is no application object.
const char* AfxGetAppName();
// The module holding the program's resources.
HINSTANCE AfxGetResourceHandle();

// Nothing to set up for ActiveX controls here; kept for the start-up sequence.
void AfxEnableControlContainer();

// The body of the layer's WinMain.
int AfxWinMain(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow);
