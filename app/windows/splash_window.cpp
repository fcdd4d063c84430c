/*
 * Shows a bitmap in a centred pop-up window that owns itself. EnableSplash must allow it before
 * ShowSplash, as the flag starts out false. HideSplash destroys the window, whose last message
 * deletes the object, and the destructor then clears the shared pointer so that another can be
 * shown.
 */
#include "app/windows/splash_window.h"

namespace {

constexpr char kSplashBitmap[] = "STARTUP23";

bool g_splashAllowed = false;
CSplashWnd* g_splash = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

void CSplashWnd::EnableSplash(bool allowed)
{
    g_splashAllowed = allowed;
}

CSplashWnd* CSplashWnd::Current()
{
    return g_splash;
}

void CSplashWnd::ShowSplash(CWnd* parent)
{
    if (!g_splashAllowed || g_splash)
        return;
    auto* splash = new CSplashWnd;
    if (!splash->Create(parent)) {
        delete splash;
        return;
    }
    g_splash = splash;
    // Paints at once, without waiting for the message loop to deliver WM_PAINT.
    splash->UpdateWindow();
}

void CSplashWnd::HideSplash()
{
    if (!g_splash)
        return;
    g_splash->DestroyWindow();  // deletes itself
    if (CWnd* main = AfxGetMainWnd())
        main->UpdateWindow();
}

CSplashWnd::~CSplashWnd()
{
    // An object that never became the current one leaves the pointer alone.
    if (g_splash == this)
        g_splash = nullptr;
}

BOOL CSplashWnd::Create(CWnd* parent)
{
    if (!bitmap_.LoadBitmap(kSplashBitmap))
        return FALSE;
    BITMAP info{};
    bitmap_.GetBitmap(&info);
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
    // The window takes the bitmap's size; its position of 0, 0 is corrected by OnCreate before it
    // becomes visible.
    return CreateEx(0, className, "", WS_POPUP | WS_VISIBLE, 0, 0, info.bmWidth, info.bmHeight,
                    parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

int CSplashWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    CenterWindow();
    return 0;
}

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    BITMAP info{};
    bitmap_.GetBitmap(&info);
    CBitmap* old = memory.SelectObject(&bitmap_);
    dc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    // Puts the old bitmap back so that bitmap_ is no longer selected when the memory DC is
    // destroyed.
    memory.SelectObject(old);
}

void CSplashWnd::PostNcDestroy()
{
    delete this;
}
