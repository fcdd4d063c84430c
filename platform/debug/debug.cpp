/*
 * Collects debug text and answers version queries with fixed numbers. Both OutputDebugString
 * variants pass narrow text to one writer, which stores it in a shared, locked buffer, optionally
 * copies it to stderr and hands it to a listener. TakeOutput empties that buffer.
 */
#include "platform/debug/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/kernel/errors.h"
#include "platform/text/codepage.h"

namespace platform::debug {
namespace {

// Bounded so that a long run with nobody reading does not grow without limit.
constexpr size_t kMaxKept = 10000;

struct Sink {
    std::mutex lock;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> listener;
    bool toStderr = [] {
        const char* v = std::getenv("ORVELLA_DEBUG_OUTPUT");
        return v != nullptr && *v != '\0';
    }();
};
Sink& TheSink() {
    // Never deleted, so output written during static destruction still finds a live mutex.
    static Sink* sink = new Sink;
    return *sink;
}

void Write(std::string text) {
    Sink& s = TheSink();
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.toStderr) std::fwrite(text.data(), 1, text.size(), stderr);
        // At 10000 kept entries the oldest 5000 go in one erase, so a full buffer is not shifted
        // on every write.
        if (s.lines.size() >= kMaxKept) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKept / 2);
        s.lines.push_back(text);
        // The copy is called after the lock is released, so a listener may call TakeOutput or
        // SetOutputListener without deadlocking.
        listener = s.listener;
    }
    if (listener) listener(text);
}

}  // namespace

std::vector<std::string> TakeOutput() {
    std::lock_guard<std::mutex> guard(TheSink().lock);
    return std::exchange(TheSink().lines, {});
}

void SetOutputListener(std::function<void(const std::string&)> listener) {
    std::lock_guard<std::mutex> guard(TheSink().lock);
    TheSink().listener = std::move(listener);
}

}  // namespace platform::debug

void OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) platform::debug::Write(text);
}

void OutputDebugStringW(LPCWSTR text) {
    if (text == nullptr) return;
    std::u16string_view wide(text);
    auto narrow = platform::text::FromUtf16(wide, CP_ACP);
    // Text that cannot be converted is still recorded, as a single question mark.
    platform::debug::Write(narrow ? *narrow : std::string("?"));
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        return platform::FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

// Major 5 in the low byte, minor 1 in the next and build 2600 in the high word, matching
// GetVersionExA.
DWORD GetVersion() { return 5u | (1u << 8) | (2600u << 16); }
