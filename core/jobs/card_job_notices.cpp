/*
 * Moves notices between threads by packing them into window messages. The jobs share one window;
 * each message carries the job's serial in wParam and its value in lParam, and the window
 * procedure looks the serial up to find the event manager. Open adds the entry and Close erases
 * it, both on the GUI thread where the lookup also runs, so the map needs no lock.
 */
#include "core/jobs/card_job_notices.h"

#include <map>

#include "asp_operation.h"
#include "core/util/bstr_text.h"
#include "event_manager.h"
#include "platform/win32.h"

namespace zov {
namespace {

constexpr const char* kWindowClass = "ZovCardJobWindowClass";
constexpr UINT kProgressMessage = WM_APP + 0x140;
constexpr UINT kEndedMessage = WM_APP + 0x141;
constexpr UINT kFailedMessage = WM_APP + 0x142;
constexpr const char* kFailedText = "Card transfer failed";

// The open jobs by serial number; touched on the GUI thread only.
std::map<uint32_t, IEventManager*>& OpenJobs()
{
    static std::map<uint32_t, IEventManager*> jobs;
    return jobs;
}

uint32_t g_lastSerial = 0;
HWND g_window = nullptr;

LRESULT CALLBACK CardJobWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The messages sent while the window is being created arrive here too; answering 0 to
    // WM_NCCREATE would make the creation fail.
    if (message != kProgressMessage && message != kEndedMessage && message != kFailedMessage)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto found = OpenJobs().find(static_cast<uint32_t>(wParam));
    if (found == OpenJobs().end() || found->second == nullptr)
        return 0;
    IEventManager* sink = found->second;
    const auto value = static_cast<uint64_t>(lParam);
    if (message == kProgressMessage) {
        sink->OnNotify(kNoticeProgress, static_cast<int32_t>(value >> 32), static_cast<int32_t>(value & 0xFFFFFFFFu),
                       0);
    } else if (message == kEndedMessage) {
        sink->OnNotify(kNoticeFinished, kFinishedNormal, 0, 0);
    } else {
        AspErrorEvent record{static_cast<int32_t>(value), 0, NarrowToBstr(kFailedText)};
        sink->FireEvent(kEventError, &record);
        // The text belongs to this function and is gone after FireEvent returns, so a receiver
        // that wants it later must copy it.
        SysFreeString(record.text);
    }
    return 0;
}

HWND NoticeWindow()
{
    if (g_window != nullptr && IsWindow(g_window))
        return g_window;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &CardJobWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    // The class stays registered when its window is destroyed, so making a second window finds it
    // already there, which is no failure.
    if (RegisterClassA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return g_window = nullptr;
    // Messages go to the thread that created the window, hence the rule that Open runs on the GUI
    // thread.
    g_window = CreateWindowExA(0, kWindowClass, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
    return g_window;
}

}  // namespace

bool CardJobNotices::Open(IEventManager* sink)
{
    // Reopening gives up the old serial first, so notices queued under it find no job.
    Close();
    window_ = NoticeWindow();
    if (window_ == nullptr)
        return false;
    serial_ = ++g_lastSerial;
    // Serial 0 means "not open". When the counter wraps from 0xFFFFFFFF to 0, the next number, 1,
    // is taken.
    if (serial_ == 0)
        serial_ = ++g_lastSerial;
    OpenJobs()[serial_] = sink;
    return true;
}

void CardJobNotices::Close()
{
    if (serial_ != 0)
        OpenJobs().erase(serial_);
    serial_ = 0;
    window_ = nullptr;
}

void CardJobNotices::Post(uint32_t message, intptr_t value) const
{
    if (window_ != nullptr)
        PostMessageA(window_, message, serial_, value);
}

void CardJobNotices::Progress(int32_t code, uint32_t percent) const
{
    // Code in the high 32 bits, percent in the low ones: code 3 at 40 percent gives
    // 0x0000000300000028. The packing needs a 64-bit intptr_t.
    const uint64_t value = (uint64_t{static_cast<uint32_t>(code)} << 32) | (percent & 0xFFu);
    Post(kProgressMessage, static_cast<intptr_t>(value));
}

void CardJobNotices::Ended() const
{
    Post(kEndedMessage, 0);
}

void CardJobNotices::Failed(uint32_t code) const
{
    Post(kFailedMessage, static_cast<intptr_t>(code));
}

}  // namespace zov
