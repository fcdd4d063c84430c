/*
 * Keeps the program's one application object and drives it from start to exit code. The CWinApp
 * constructor records the object in g_app, and the free functions reach it there, so it must exist
 * before AfxWinMain is called. AfxWinMain hands over the arguments, settles the application and
 * profile names, and calls InitInstance; on success Run alternates idle calls and message pumping
 * until WM_QUIT. The wait cursor count lives beside g_app, not in the object, so it works with or
 * without one.
 */
#include "platform/mfc/application.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/profile.h"
#include "platform/resources/resources.h"
#include "platform/shell/shell.h"
#include "platform/text/codepage.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

// Set by the CWinApp constructor and cleared by its destructor; null means no application object,
// which the functions below check for.
CWinApp* g_app = nullptr;

// The wait cursor: counted, so nested users each take back only their own.
int g_waitCount = 0;
// The cursor in place when the count rose from 0 to 1; it is put back when the count returns to 0.
HCURSOR g_beforeWait = nullptr;

constexpr UINT kApplicationTitle = 57344;  // the program's title string, the message boxes' caption

// Tells a switch from a file name by its form alone. A lone "-" or "/" is no switch, and a slash
// word with a further slash or a dot in it is taken as a path.
bool IsSwitch(LPCSTR arg)
{
    if (arg[0] == '-')
        return arg[1] != '\0';
    // "/nologo" is a switch; "/home/..." is a path.
    if (arg[0] != '/' || arg[1] == '\0')
        return false;
    for (LPCSTR c = arg + 1; *c; ++c)
        if (*c == '/' || *c == '.')
            return false;
    return true;
}

}  // namespace

// Two nested users send +1, +1, -1, -1, so the count runs 1, 2, 1, 0 and the old cursor comes back
// only at the last step. A -1 at count 0 changes nothing.
void AfxDoWaitCursor(int code)
{
    if (code > 0) {
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // Inner calls must not save: their previous cursor may be the wait cursor itself, and the
        // original would be lost.
        if (g_waitCount++ == 0)
            g_beforeWait = previous;
    } else if (code < 0) {
        if (g_waitCount > 0 && --g_waitCount == 0)
            SetCursor(g_beforeWait);
    } else if (g_waitCount > 0) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    }
    // The member is a copy for readers; the count that decides anything is g_waitCount.
    if (g_app)
        g_app->m_nWaitCursorCount = g_waitCount;
}

void CCmdTarget::BeginWaitCursor()
{
    // Going through the virtual DoWaitCursor lets a derived application override see the call.
    if (g_app)
        g_app->DoWaitCursor(1);
    else
        AfxDoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (g_app)
        g_app->DoWaitCursor(-1);
    else
        AfxDoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor()
{
    if (g_app)
        g_app->DoWaitCursor(0);
    else
        AfxDoWaitCursor(0);
}

// Takes one argument, with a switch's leading character already removed. The first non-switch
// becomes the file to open and later ones are ignored, as are unknown switches.
void CCommandLineInfo::ParseParam(LPCSTR param, BOOL isFlag, BOOL)
{
    if (isFlag) {
        if (!strcasecmp(param, "nologo") || !strcasecmp(param, "embedding") || !strcasecmp(param, "automation"))
            m_bShowSplash = FALSE;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

CWinApp::CWinApp(LPCSTR appName)
{
    if (appName) {
        m_strAppName = appName;
        // These pointers look into m_strAppName's text, so whoever assigns that string again must
        // set them again too, as AfxWinMain does.
        m_pszAppName = m_strAppName;
        m_pszProfileName = m_pszAppName;
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    // If a later object has taken over the registration, destroying this one must leave that in
    // place.
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::ExitInstance()
{
    return m_nExitCode;
}

BOOL CWinApp::OnIdle(LONG)
{
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    return AfxPreTranslateMessage(msg);
}

// Blocks until a message arrives; Run calls it only after a peek has found one.
BOOL CWinApp::PumpMessage()
{
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
        // WM_QUIT carries the code given to PostQuitMessage in wParam; ExitInstance returns it
        // from m_nExitCode.
        m_nExitCode = static_cast<int>(msg.wParam);
        return FALSE;
    }
    // A message that PreTranslateMessage reports as handled ends here, neither translated nor
    // dispatched.
    if (!PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return TRUE;
}

int CWinApp::Run()
{
    // Counts the OnIdle calls since the queue last had a message or the loop last waited, so
    // OnIdle can spread its work over rising counts.
    LONG idle = 0;
    for (;;) {
        MSG msg;
        // PM_NOREMOVE leaves the message in the queue, because PumpMessage is the one that takes
        // it out.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (OnIdle(idle++))
                continue;
            WaitMessage();
            idle = 0;
            continue;
        }
        idle = 0;
        if (!PumpMessage())
            return ExitInstance();
    }
}

void CWinApp::SetRegistryKey(LPCSTR key)
{
    // The member copy keeps the text alive for m_pszRegistryKey; the overload taking an id passes
    // a string that dies on return.
    registryKey_ = key ? key : "";
    m_pszRegistryKey = registryKey_;
    // The profile name is handed over as it stands now. AfxWinMain fills it before InitInstance,
    // so a call from InitInstance has it.
    platform::profile::SetRegistryKey(m_pszRegistryKey, m_pszProfileName ? m_pszProfileName : "");
}

void CWinApp::SetRegistryKey(UINT id)
{
    CString key;
    key.LoadString(id);
    SetRegistryKey(key);
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    return platform::profile::GetProfileInt(section, entry, defaultValue);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    return CString(platform::profile::GetProfileString(section, entry, defaultValue));
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    return platform::profile::WriteProfileInt(section, entry, value);
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    return platform::profile::WriteProfileString(section, entry, value);
}

void CWinApp::SetCommandLine(int argc, char** argv)
{
    m_arguments.clear();
    if (argc > 0 && argv[0]) {
        std::string name = argv[0];
        // For "/opt/tool.bin" this leaves "tool.bin" and the next line "tool". Without a slash,
        // npos + 1 wraps to 0 and the whole name stays.
        name = name.substr(name.find_last_of('/') + 1);
        exeName_ = name.substr(0, name.find('.'));
        m_pszExeName = exeName_;
    }
    // The OS gives the arguments as UTF-8; inside they are code page 932. One that code page 932 cannot
    // hold, or holds only as a different letter (so that it would name another file), cannot be named
    // here at all: it is left out, and said so, rather than passed on garbled.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (std::optional<std::string> converted = platform::text::Utf8ToCp932Exactly(arg)) {
            m_arguments.emplace_back(converted->c_str());
            continue;
        }
        std::fprintf(stderr, "%s: \"%.*s\" is left out: it has a letter code page 932 lacks\n",
                     m_pszExeName ? m_pszExeName : "program", static_cast<int>(arg.size()), arg.data());
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        LPCSTR arg = m_arguments[i];
        const bool flag = IsSwitch(arg);
        // The last-argument flag counts the arguments that were kept, so one left out by
        // SetCommandLine does not affect it.
        info.ParseParam(flag ? arg + 1 : arg, flag, i + 1 == m_arguments.size());
    }
}

void CWinApp::DoWaitCursor(int code)
{
    AfxDoWaitCursor(code);
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app ? g_app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

void AfxEnableControlContainer() {}

void AfxPostQuitMessage(int exitCode)
{
    PostQuitMessage(exitCode);
}

int AfxWinMain(int argc, char** argv)
{
    // Null here means that no CWinApp object was constructed.
    CWinApp* app = g_app;
    if (!app)
        return -1;
    app->SetCommandLine(argc, argv);
    // Without a name from the constructor, the title string is used, then the executable's name,
    // then an empty one. SetCommandLine must have run by now, as it sets m_pszExeName.
    if (!app->m_pszAppName) {
        CString title;
        title.LoadString(kApplicationTitle);
        app->m_strAppName = title.IsEmpty() ? CString(app->m_pszExeName ? app->m_pszExeName : "") : title;
        app->m_pszAppName = app->m_strAppName;
    }
    if (!app->m_pszProfileName)
        app->m_pszProfileName = app->m_pszAppName;
    // A box that start-up shows before any window exists still lets the application see its messages.
    AfxHookThreadMessages();
    // On FALSE the message loop is skipped: a main window already made is destroyed, and
    // ExitInstance still supplies the exit code.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

int AfxMessageBox(LPCSTR text, UINT type, UINT)
{
    // With neither an active window nor a main window the owner stays null, and the box has no
    // owner.
    HWND owner = GetActiveWindow();
    if (!owner && AfxGetMainWnd())
        owner = AfxGetMainWnd()->m_hWnd;
    LPCSTR caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : "";
    return MessageBoxA(owner, text, caption, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT)
{
    CString text;
    text.LoadString(textId);
    return AfxMessageBox(text, type, 0);
}
