// The framework's application object: one per program, made as a static object. AfxWinMain runs
// InitInstance, then (when it answers TRUE) the message loop until WM_QUIT, then ExitInstance. The
// loop offers each message to PreTranslateMessage (its window and ancestors) before dispatching it.
// When the main window is destroyed the loop ends. Also the profile, the wait cursor and the
// framework's message box.
#pragma once

#include <vector>

#include "platform/loader/loader.h"
#include "platform/mfc/window.h"
#include "platform/shell/shell.h"

// The command line as the framework parses it: the first argument that is no switch is the file;
// "/nologo" (or "-nologo") turns off the splash screen.
class CCommandLineInfo : public CObject {
public:
    enum { FileNew = 0, FileOpen = 1, FileNothing = 5 };
    CCommandLineInfo() = default;
    virtual void ParseParam(LPCSTR param, BOOL isFlag, BOOL isLast);
    BOOL m_bShowSplash = TRUE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Called while the queue is empty; answer TRUE for more idle calls before waiting.
    virtual BOOL OnIdle(LONG count);
    // One message taken from the queue and handled; FALSE on WM_QUIT.
    BOOL PumpMessage();

    void SetRegistryKey(LPCSTR key);
    void SetRegistryKey(UINT id);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);

    void ParseCommandLine(CCommandLineInfo& info);
    void SetCommandLine(int argc, char** argv);
    HCURSOR LoadCursor(LPCSTR name) const { return ::LoadCursorA(m_hInstance, name); }
    HCURSOR LoadStandardCursor(LPCSTR name) const { return ::LoadCursorA(nullptr, name); }
    HICON LoadIcon(UINT id) const { return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(id)); }
    // Nested: +1 shows the wait cursor, -1 takes one back, 0 shows it again if it is on.
    virtual void DoWaitCursor(int code);
    void Enable3dControls() {}
    void EnableControlContainer() {}

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CString m_strAppName;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    int m_nWaitCursorCount = 0;
    int m_nExitCode = 0;
    std::vector<CString> m_arguments;  // the command line after the program's name

private:
    CString registryKey_;
    CString exeName_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// Runs the application object: InitInstance, the loop, ExitInstance; answers the exit code.
int AfxWinMain(int argc, char** argv);
// The framework's message box: caption = the application's name ("OrvellaV2" from string 57344 when
// the program has it), owner = the active window or the main window.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
void AfxEnableControlContainer();
void AfxPostQuitMessage(int exitCode);
// The application's wait cursor (CWinApp::DoWaitCursor; without an application object, the same
// counting on its own).
void AfxDoWaitCursor(int code);

// The wait cursor for the life of the object.
class CWaitCursor {
public:
    CWaitCursor() { AfxDoWaitCursor(1); }
    ~CWaitCursor() { AfxDoWaitCursor(-1); }
    void Restore() { AfxDoWaitCursor(0); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
