// The program's entry: picks the presenter, then runs the application object. SIGTERM, SIGINT and
// SIGHUP close the main window, so the program ends as it does when its window is closed. Before the
// main window is there, a closing signal ends the box start-up waits in (no sound device, say), and
// the close follows once start-up is done; a second start waiting on the running instance ends at once.
#include <csignal>
#include <cstdio>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/program/program_parts.h"
#include "app/resources/program_resources.h"
#include "platform/kernel/threads.h"

namespace {

std::atomic<bool> g_closeAsked{false};
std::atomic<HWND> g_mainWindow{nullptr};
// The application object while it lives, under its lock, so that a signal never reaches one being destroyed.
std::mutex g_appLock;
CPlayerApp* g_app = nullptr;
DWORD g_interfaceThread = 0;
// To the interface thread while it has no main window: every modal loop offers it to the application.
constexpr UINT kUmCloseAsked = WM_APP + 0x3F0;

// The application object of the program: after start-up it lets a close asked for meanwhile through.
class COrvellaApp : public CPlayerApp {
public:
    COrvellaApp() : CPlayerApp(program::ProgramStartUpParts()) {}
    BOOL InitInstance() override
    {
        if (!CPlayerApp::InitInstance())
            return FALSE;
        HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
        g_mainWindow = main;
        if (main && g_closeAsked)
            PostMessageA(main, WM_CLOSE, 0, 0);
        return TRUE;
    }
    int ExitInstance() override
    {
        g_mainWindow = nullptr;
        return CPlayerApp::ExitInstance();
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->hwnd == nullptr && msg->message == kUmCloseAsked) {
            // The window start-up waits on answers its close as its Cancel (a lone OK for a notice).
            if (HWND waiting = GetActiveWindow())
                PostMessageA(waiting, WM_CLOSE, 0, 0);
            return TRUE;
        }
        return CPlayerApp::PreTranslateMessage(msg);
    }
};

sigset_t ClosingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// Takes the closing signals on a thread of its own: a signal handler could not post a message.
void WatchClosingSignals()
{
    std::thread([] {
        const sigset_t set = ClosingSignals();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0)
                continue;
            g_closeAsked = true;
            {
                std::lock_guard<std::mutex> guard(g_appLock);
                if (g_app)
                    g_app->AskToClose();
            }
            if (HWND main = g_mainWindow.load())
                PostMessageA(main, WM_CLOSE, 0, 0);
            else
                PostThreadMessageA(g_interfaceThread, kUmCloseAsked, 0, 0);
        }
    }).detach();
}

}  // namespace

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so that every thread leaves them to the watcher.
    const sigset_t closing = ClosingSignals();
    pthread_sigmask(SIG_BLOCK, &closing, nullptr);

    std::string complaint;
    if (!program::StartPresenter(complaint)) {
        std::fprintf(stderr, "orvella: %s\n", complaint.c_str());
        return 1;
    }
    app::resources::RegisterProgramResources();
    g_interfaceThread = GetCurrentThreadId();
    WatchClosingSignals();
    int code = 0;
    {
        COrvellaApp app;
        {
            std::lock_guard<std::mutex> guard(g_appLock);
            g_app = &app;
            if (g_closeAsked)
                app.AskToClose();
        }
        code = AfxWinMain(argc, argv);
        {
            std::lock_guard<std::mutex> guard(g_appLock);
            g_app = nullptr;
        }
        program::DeleteTrayWindow();
    }
    return code;
}
