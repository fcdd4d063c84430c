/*
 * Takes the program from launch to its message loop and back out. InitInstance loads the libraries
 * and sets the profile key, passes the gates that can end the start (rights, named mutex, manager
 * service), then changes the registry, makes the windows and finally marks the tray window as
 * ready. A start that finds the mutex taken looks for that mark and hands its file over through
 * the profile and a window message. The redirected_ flag tells ExitInstance whether there are
 * registry changes to put back, and closeAsked_ cuts the hand-over's waits short.
 */
#include "app/shell/player_app.h"

#include <cstdio>

#include "app/shell/autoplay.h"
#include "app/shell/file_types.h"
#include "app/shell/hand_over.h"
#include "app/shell/manager_service.h"
#include "app/shell/module_path.h"
#include "app/shell/platform_gates.h"
#include "app/shell/profile_settings.h"
#include "app/shell/registry_copy.h"
#include "platform/debug/debug.h"
#include "platform/kernel/wait.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/resources/resources.h"
#include "platform/user/send_timeout.h"

namespace {

constexpr UINT kProfileKeyString = 106;
constexpr UINT kNoRightsMessage = 58913;
constexpr UINT kFirstInstanceNotFoundMessage = 58906;
constexpr UINT kServiceMissingMessage = 58908;
constexpr UINT kCddbNeedsAdministratorMessage = 58929;
constexpr char kGlobalPrefix[] = "Global\\";

void Step(const char* phase, int number, const std::string& text)
{
    const std::string line = std::string(phase) + " " + std::to_string(number) + ": " + text + "\n";
    OutputDebugStringA(line.c_str());
}

void StartUpStep(int number, const std::string& text)
{
    Step("start-up", number, text);
}

void ShutDownStep(int number, const std::string& text)
{
    Step("shut-down", number, text);
}

}  // namespace

namespace shell {

std::string SingleInstanceMutexName(const char* moduleName, bool allowGlobal, DWORD majorVersion, DWORD minorVersion)
{
    const bool hasGlobalNamespace = majorVersion > 5 || (majorVersion == 5 && minorVersion != 0);
    // A name in the "Global\" namespace is seen from every session; without the prefix, each
    // session would have a mutex of its own.
    std::string name = allowGlobal && hasGlobalNamespace ? kGlobalPrefix : "";
    return name + (moduleName ? moduleName : "");
}

HWND FindMarkedWindow(const char* moduleName)
{
    // Walks the desktop's direct children in z-order. The property's mere presence is the mark, so
    // its value has to be non-zero for GetPropA to tell it from a missing one.
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
        if (GetPropA(window, moduleName))
            return window;
    return nullptr;
}

StartUpParts SystemStartUpParts()
{
    StartUpParts parts;
    parts.isWindowsNT = IsWindowsNT;
    parts.adminLevel = GetAdminLevel;
    parts.managerServiceExists = ManagerServiceExists;
    parts.installManagerService = InstallManagerService;
    parts.startManagerService = StartManagerService;
    return parts;
}

}  // namespace shell

bool CSingleInstanceMutex::Acquire(const char* moduleName, bool allowGlobal)
{
    OSVERSIONINFOA version{};
    // The size has to be filled in before the query. If the query fails, the version stays 0.0 and
    // the mutex gets the name without the prefix.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    const std::string name =
        shell::SingleInstanceMutexName(moduleName, allowGlobal, version.dwMajorVersion, version.dwMinorVersion);
    // One create decides: a probe before it would leave a moment in which two starts both find no holder.
    HANDLE created = CreateOwnedMutex(name);
    if (!created)
        return false;
    // Creating a mutex that exists still succeeds and returns a handle, but without ownership;
    // only the last error tells the two cases apart, so no other call may come between. The handle
    // is closed because keeping it would hold the name alive after the first instance has ended.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(created);
        return false;
    }
    handle_ = created;
    return true;
}

void CSingleInstanceMutex::Close()
{
    if (!handle_)
        return;
    // Only the owning thread can release a mutex, so this has to run on the thread that called
    // Acquire. Clearing the handle afterwards makes a second Close, such as the destructor's, do
    // nothing.
    ReleaseMutex(handle_);
    CloseHandle(handle_);
    handle_ = nullptr;
}

HANDLE CSingleInstanceMutex::CreateOwnedMutex(const std::string& name)
{
    return CreateMutexA(nullptr, TRUE, name.c_str());
}

// The event is manual-reset, so a close asked for before or between the hand-over's two waits
// stays set and ends whichever comes next.
CPlayerApp::CPlayerApp(shell::StartUpParts parts, LPCSTR appName)
    : CWinApp(appName), parts_(std::move(parts)), closeAsked_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

CPlayerApp::~CPlayerApp()
{
    if (closeAsked_)
        CloseHandle(closeAsked_);
}

void CPlayerApp::AskToClose()
{
    if (closeAsked_)
        SetEvent(closeAsked_);
}

BOOL CPlayerApp::InitInstance()
{
    // A name given through SetModuleName wins, then the framework's, then the one from the file's
    // path. It names both the mutex and the window mark, so two starts that arrive at different
    // names do not find each other.
    if (moduleName_.empty())
        moduleName_ = m_pszExeName && *m_pszExeName ? m_pszExeName : shell::ModuleName();

    EnableControlContainer();
    Enable3dControls();
    StartUpStep(1, "control container and 3-D controls");

    // A library that does not load leaves its handle null and start-up goes on; the step's line
    // names what is missing.
    bitmapLibrary_ = LoadLibraryA("kestrelBmpJp.dll");
    extendBitmapLibrary_ = LoadLibraryA("kestrelExtendBmpJp.dll");
    stringLibrary_ = LoadLibraryA("kestrelStrJp.dll");
    StartUpStep(2, std::string("resource libraries") + (bitmapLibrary_ ? "" : ", no bitmaps") +
                       (extendBitmapLibrary_ ? "" : ", no extended bitmaps") + (stringLibrary_ ? "" : ", no texts"));

    // Has to come before the first use of the settings: the hand-over writes LastCmdInfo and the
    // first-run step reads UseCDDB under this key.
    SetRegistryKey(kProfileKeyString);
    StartUpStep(3, std::string("profile key ") + (m_pszRegistryKey ? m_pszRegistryKey : ""));

    CCommandLineInfo info;
    ParseCommandLine(info);
    StartUpStep(4, "command line file \"" + std::string(static_cast<LPCSTR>(info.m_strFileName)) + "\"" +
                       (info.m_bShowSplash ? "" : ", no splash"));

    // An empty isWindowsNT counts as NT and an empty adminLevel as administrator. Off NT the
    // rights are not asked for, and the service steps are skipped as well.
    const bool nt = !parts_.isWindowsNT || parts_.isWindowsNT();
    const int adminLevel = nt && parts_.adminLevel ? parts_.adminLevel() : shell::kAdministratorLevel;
    if (nt) {
        StartUpStep(5, "rights level " + std::to_string(adminLevel));
        if (adminLevel == shell::kUserLevel) {
            AfxMessageBox(kNoRightsMessage);
            return FALSE;
        }
    }

    // Taken before the service and registry steps, so a second start leaves both alone.
    // ExitInstance does not release it; the member's destructor does, so the registry is put back
    // while new starts are still held off.
    if (!instanceMutex_.Acquire(moduleName_.c_str(), true)) {
        StartUpStep(6, "another instance runs");
        return HandOverToFirstInstance(info);
    }
    StartUpStep(6, "single instance");

    if (nt) {
        bool exists = !parts_.managerServiceExists || parts_.managerServiceExists();
        if (adminLevel == shell::kAdministratorLevel && !exists) {
            if (parts_.installManagerService)
                parts_.installManagerService();
            const bool started = parts_.startManagerService && parts_.startManagerService();
            StartUpStep(7, std::string("manager service installed") + (started ? ", started" : ", not started"));
            // Installing reports no failure, so the service is looked up again and this second
            // answer decides. Whether it started is only logged.
            exists = !parts_.managerServiceExists || parts_.managerServiceExists();
        }
        if (!exists) {
            StartUpStep(8, "no manager service");
            AfxMessageBox(kServiceMissingMessage, MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        StartUpStep(8, "manager service present");
    }

    shell::RegisterFileTypes();
    if (parts_.putInstallationInPlace)
        parts_.putInstallationInPlace();
    StartUpStep(9, "file types .sdi .aacx");

    if (parts_.enableSplash)
        parts_.enableSplash(info.m_bShowSplash != FALSE);
    StartUpStep(10, info.m_bShowSplash ? "splash allowed" : "splash forbidden");

    shell::RedirectAudioCdAutoPlay();
    // Set at once, so each later way out, including the missing tray window below, has
    // ExitInstance put the registry back.
    redirected_ = true;
    StartUpStep(11, "AudioCD AutoPlay redirected");
    // After both the file types' entries and the audio-CD handler are written.
    if (parts_.updateDesktopDatabases)
        parts_.updateDesktopDatabases();

    shell::SyncUserRegistryKey(shell::kSyncAtStart, shell::kCddbUserTree);
    StartUpStep(12, "per-user CDDB tree");

    if (parts_.registerWindowClasses)
        parts_.registerWindowClasses();
    StartUpStep(13, "window classes");

    CWnd* tray = parts_.createTrayWindow ? parts_.createTrayWindow() : nullptr;
    // A missing part is not a failure: tray stays null and the steps that need it are skipped.
    // Only a part that returns null ends the start.
    if (parts_.createTrayWindow && !tray) {
        StartUpStep(14, "no tray window");
        return FALSE;
    }
    m_pMainWnd = tray;
    StartUpStep(14, "tray window");

    if (nt) {
        // Covers a service that was installed earlier but is not running; one that runs already
        // also answers true. A failure here does not stop the program.
        const bool started = parts_.startManagerService && parts_.startManagerService();
        StartUpStep(15, started ? "manager service started" : "manager service not started");
    }

    if (tray && parts_.showStartup)
        parts_.showStartup(tray);
    StartUpStep(16, "start sequence");

    ApplyFirstRunCddbSetting(nt, adminLevel);

    if (tray)
        SetPropA(tray->GetSafeHwnd(), moduleName_.c_str(), reinterpret_cast<HANDLE>(1));
    StartUpStep(20, "single-instance mark");
    StartUpStep(21, "running");
    return TRUE;
}

BOOL CPlayerApp::HandOverToFirstInstance(const CCommandLineInfo& info)
{
    const std::string file = std::string(static_cast<LPCSTR>(info.m_strFileName));
    const std::string lost = file.empty() ? "" : "; \"" + file + "\" was not opened";
    // The first instance sets its mark last: while it is still starting, wait for it a while.
    HWND first = shell::FindMarkedWindow(moduleName_.c_str());
    const DWORD startedWaiting = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 0x200, or 512 ms.
    while (!first && GetTickCount() - startedWaiting < shell::kMarkWaitMs) {
        // The wait on the close event doubles as the pause between two looks, so a closing signal
        // ends it without sitting out the 100 ms.
        if (WaitForSingleObject(closeAsked_, shell::kMarkPollMs) == WAIT_OBJECT_0) {
            StartUpStep(6, "closed while waiting for the running instance");
            return FALSE;
        }
        first = shell::FindMarkedWindow(moduleName_.c_str());
    }
    if (!first) {
        StartUpStep(6, "no running instance found");
        std::fprintf(stderr,
                     "%s: another instance runs but has not finished starting within %u s (it may be waiting on a "
                     "message box)%s\n",
                     moduleName_.c_str(), static_cast<unsigned>(shell::kMarkWaitMs / 1000), lost.c_str());
        AfxMessageBox(kFirstInstanceNotFoundMessage);
        return FALSE;
    }
    const std::string longPath = shell::LongPathOf(file);
    WPARAM hasFile = 0;
    if (!longPath.empty()) {
        // Stored before the message is sent, because the receiver reads the file from the profile.
        // Without a file the old entry stays, so only wParam tells whether it counts.
        settings::WriteText(settings::kLastCmdInfo, longPath.c_str());
        hasFile = 1;
    }
    switch (shell::SendHandOver(first, UM_OPEN_COMMAND_LINE, hasFile, shell::kHandOverTimeoutMs, closeAsked_)) {
    case shell::HandOverResult::taken:
        StartUpStep(6, hasFile ? "file handed over" : "handed over without a file");
        return FALSE;
    case shell::HandOverResult::closed:
        StartUpStep(6, "closed while waiting for the running instance");
        return FALSE;
    // Leaves the switch for the failure report below; the other two results have returned already.
    case shell::HandOverResult::notTaken:
        break;
    }
    StartUpStep(6, "the running instance did not take the hand-over");
    std::fprintf(stderr, "%s: the running instance did not take the hand-over within %u s%s\n", moduleName_.c_str(),
                 static_cast<unsigned>(shell::kHandOverTimeoutMs / 1000), lost.c_str());
    AfxMessageBox(kFirstInstanceNotFoundMessage);
    return FALSE;
}

void CPlayerApp::ApplyFirstRunCddbSetting(bool nt, int adminLevel)
{
    int useCddb = settings::ReadInt(settings::kUseCddb, settings::defaults::kUseCddbAtStartUp);
    // With no value in the profile the read gives 999. A machine-wide 1 is then stored, and the
    // next start reads 1 and skips this block; without a machine-wide key nothing is written and
    // the next start asks again.
    if (useCddb == settings::defaults::kUseCddbAtStartUp) {
        if (auto machineWide = settings::ReadMachineUseCddb()) {
            useCddb = *machineWide;
            settings::WriteInt(settings::kUseCddb, useCddb);
        }
    }
    StartUpStep(17, "UseCDDB " + std::to_string(useCddb));

    // InitInstance has already turned level 0 away on NT, so of the three levels only power user
    // gets here.
    if (nt && adminLevel != shell::kAdministratorLevel) {
        settings::WriteInt(settings::kUseCddb, settings::kCddbFailedWhileOff);
        StartUpStep(18, "UseCDDB 8 without administrator rights");
        AfxMessageBox(kCddbNeedsAdministratorMessage);
    }

    // The value may come from the profile or, just above, from the machine-wide key; 0, 1 and an
    // unset 999 skip the initialisation.
    if (useCddb == settings::kCddbFailedWhileOff || useCddb == settings::kCddbFailedWhileOn) {
        if (parts_.initializeCddbOptions)
            parts_.initializeCddbOptions();
        StartUpStep(19, "CDDB options initialised");
    }
}

int CPlayerApp::ExitInstance()
{
    // A start that ended at a gate changed nothing in the registry; putting back would undo the running
    // instance's AutoPlay redirection and overwrite the backup with a tree it never seeded.
    if (redirected_) {
        shell::RestoreAudioCdAutoPlay();
        ShutDownStep(1, "AudioCD AutoPlay restored");
        shell::SyncUserRegistryKey(shell::kSyncAtExit, shell::kCddbUserTree);
        ShutDownStep(2, "per-user CDDB tree copied back");
        redirected_ = false;
    }
    // Goes over pointers to the members so that each is cleared as well as freed.
    for (HMODULE* library : {&bitmapLibrary_, &extendBitmapLibrary_, &stringLibrary_}) {
        if (*library)
            FreeLibrary(*library);
        *library = nullptr;
    }
    ShutDownStep(3, "resource libraries freed");
    const int code = CWinApp::ExitInstance();
    ShutDownStep(4, "exit code " + std::to_string(code));
    return code;
}
