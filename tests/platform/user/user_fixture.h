// A window class whose procedure records every message, for the user service tests.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/user/user.h"

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages seen by RecordingProc, from every thread; the test reads them after the threads are done.
class Recorder {
public:
    static Recorder& Get()
    {
        static Recorder recorder;
        return recorder;
    }
    void Add(const Seen& seen)
    {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.push_back(seen);
    }
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return std::move(seen_);
    }
    // The messages of one number, in arrival order.
    std::vector<Seen> Of(UINT message)
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Seen> out;
        for (const Seen& seen : seen_) {
            if (seen.message == message)
                out.push_back(seen);
        }
        return out;
    }

private:
    std::mutex lock_;
    std::vector<Seen> seen_;
};

// Answers WM_USER + 1 with wParam + lParam; everything else goes to DefWindowProc.
inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Recorder::Get().Add(Seen{hwnd, message, wParam, lParam});
    if (message == WM_USER + 1)
        return static_cast<LRESULT>(wParam) + lParam;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

inline const char* RecordingClass()
{
    static const bool registered = [] {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.cbWndExtra = 4;
        windowClass.lpszClassName = "RecordingWindow";
        return RegisterClass(&windowClass) != 0;
    }();
    (void)registered;
    return "RecordingWindow";
}

// A hidden window of the recording class, destroyed at scope end when still there.
class HiddenWindow {
public:
    explicit HiddenWindow(const char* title = nullptr, HWND parent = nullptr, DWORD style = 0)
        : hwnd_(CreateWindowEx(0, RecordingClass(), title, style, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr))
    {
    }
    ~HiddenWindow()
    {
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_);
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    HWND get() const { return hwnd_; }

private:
    HWND hwnd_;
};

// Empties the calling thread's queue and the recorder before a test.
inline void StartClean()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    Recorder::Get().Take();
}
