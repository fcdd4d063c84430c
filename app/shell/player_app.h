// The application object: start-up runs the gates (rights, single instance, manager service), the
// registrations and the window creations in a fixed order, then the framework's loop runs the program;
// shut-down puts back what start-up changed in the registry and frees the resource libraries. Every
// step writes a line to the debugger output ("start-up 6: ..." / "shut-down 1: ...").
//
// The windows (tray window, splash, CDDB client) live above the shell: the program hands them in
// through StartUpParts, and so do tests, which also answer the rights and service questions.
#pragma once

#include <functional>
#include <string>

#include "platform/mfc/afxwin.h"

// Message to the running program's tray window: the second start's file is in Player/LastCmdInfo
// (wParam 1) or there is none (wParam 0).
inline constexpr UINT UM_OPEN_COMMAND_LINE = 0x470;

// Holds the named mutex that makes the first start the only one, for the whole life of the process.
class CSingleInstanceMutex {
public:
    CSingleInstanceMutex() = default;
    ~CSingleInstanceMutex() { Close(); }
    CSingleInstanceMutex(const CSingleInstanceMutex&) = delete;
    CSingleInstanceMutex& operator=(const CSingleInstanceMutex&) = delete;

    // False when another process (or an earlier holder here) has the mutex. Creating it owned is the
    // whole test, so of two starts at the same moment exactly one gets it.
    bool Acquire(const char* moduleName, bool allowGlobal);
    void Close();

private:
    HANDLE CreateOwnedMutex(const std::string& name);

    HANDLE handle_ = nullptr;
};

namespace shell {

// The mutex's name: the module name, with "Global\" before it when allowed and the system is 5.1 or
// later (an earlier system has no such namespace).
std::string SingleInstanceMutexName(const char* moduleName, bool allowGlobal, DWORD majorVersion,
                                    DWORD minorVersion);

// The top-level window (of any process of the user) that carries the single-instance mark, or null.
HWND FindMarkedWindow(const char* moduleName);

// How long a second start waits for the first to finish its start-up (the mark is its last step), and
// how long it waits for the first to take the hand-over (as long as the window bridge waits for any
// other answer). Both on the layer's clock; a close asked for ends either wait.
inline constexpr DWORD kMarkWaitMs = 15000;
inline constexpr DWORD kMarkPollMs = 100;
inline constexpr UINT kHandOverTimeoutMs = 30000;

// What start-up calls beyond the shell. Empty functions are steps without their part (a test that
// leaves the windows out); the gates default to the system's answers.
struct StartUpParts {
    std::function<bool()> isWindowsNT;
    std::function<int()> adminLevel;
    std::function<bool()> managerServiceExists;
    std::function<void()> installManagerService;
    std::function<bool()> startManagerService;
    // The installation's values beside the file types (the CDDB client's identity); what is there stays.
    std::function<void()> putInstallationInPlace;
    std::function<void()> registerWindowClasses;  // the kit's four classes, in their order
    std::function<void(bool allowed)> enableSplash;
    // The desktop's databases brought up to date with the entries start-up has written; not waited for.
    std::function<void()> updateDesktopDatabases;
    // Makes the tray window object and its window; null when the window could not be made.
    std::function<CWnd*()> createTrayWindow;
    std::function<void(CWnd* tray)> showStartup;
    std::function<void()> initializeCddbOptions;  // a CDDB client made, its options set up, dropped
};

// The system's answers (rights, service calls); no window parts.
StartUpParts SystemStartUpParts();

}  // namespace shell

class CPlayerApp : public CWinApp {
public:
    explicit CPlayerApp(shell::StartUpParts parts = shell::SystemStartUpParts(), LPCSTR appName = nullptr);
    ~CPlayerApp() override;
    CPlayerApp(const CPlayerApp&) = delete;
    CPlayerApp& operator=(const CPlayerApp&) = delete;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The module name that names the mutex and the mark ("orvella").
    void SetModuleName(std::string name) { moduleName_ = std::move(name); }
    const std::string& ModuleName() const { return moduleName_; }
    shell::StartUpParts& Parts() { return parts_; }

    // A closing signal: a second start that waits on the running instance ends at once (any thread).
    void AskToClose();

private:
    // Step 6 when another instance holds the mutex: hands the command line's file over; FALSE always.
    BOOL HandOverToFirstInstance(const CCommandLineInfo& info);
    void ApplyFirstRunCddbSetting(bool nt, int adminLevel);

    shell::StartUpParts parts_;
    std::string moduleName_;
    HMODULE bitmapLibrary_ = nullptr;
    HMODULE extendBitmapLibrary_ = nullptr;
    HMODULE stringLibrary_ = nullptr;
    CSingleInstanceMutex instanceMutex_;
    bool redirected_ = false;  // start-up changed the registry: shut-down puts it back
    HANDLE closeAsked_ = nullptr;  // a manual-reset event
};
