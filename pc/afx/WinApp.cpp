#include "pc/afx/WinApp.h"

#include <string>

#include "pc/afx/ProgramFile.h"
#include "pc/afx/Sockets.h"

static CWinApp* g_pApp = nullptr;

CWinApp::CWinApp(const char* pszAppName)
    : m_hInstance(nullptr), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL), m_strAppName(pszAppName),
      m_pMainWnd(nullptr) {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    // An object that is no longer the registered one must not clear its successor.
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    MSG message;
    // GetMessage gives 0 for WM_QUIT and -1 on error; both end the loop.
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

CWinApp* AfxGetApp() { return g_pApp; }

const char* AfxGetAppName() {
    // Static, so the returned pointer stays valid after the call.
    static std::string fallback;
    if (g_pApp) {
        if (g_pApp->m_strAppName.IsEmpty())
            g_pApp->m_strAppName = programFileTitle();
        return g_pApp->m_strAppName;
    }
    if (fallback.empty())
        fallback = programFileTitle();
    return fallback.c_str();
}

HINSTANCE AfxGetResourceHandle() {
    if (g_pApp && g_pApp->m_hInstance)
        return g_pApp->m_hInstance;
    return ::GetModuleHandleA(nullptr);
}

void AfxEnableControlContainer() {}

int AfxWinMain(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    if (app->m_strAppName.IsEmpty())
        app->m_strAppName = programFileTitle();

    // The base Run calls ExitInstance itself, so it is called directly just when Run is skipped.
    int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
    AfxSocketTerm();
    return exitCode;
}
