// The debugger output: OutputDebugString writes to a sink that tests read (and to stderr when the
// environment variable ORVELLA_DEBUG_OUTPUT is set to a non-empty value); GetVersionEx answers the NT
// family, version 5.1.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
inline void OutputDebugString(LPCSTR text) { OutputDebugStringA(text); }

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using OSVERSIONINFO = OSVERSIONINFOA;
BOOL GetVersionExA(OSVERSIONINFOA* info);
inline BOOL GetVersionEx(OSVERSIONINFOA* info) { return GetVersionExA(info); }
DWORD GetVersion();

namespace platform::debug {

// Every line written since the last Take, oldest first (one entry per OutputDebugString call).
std::vector<std::string> TakeOutput();
// Also hands each text to `listener` (null removes it).
void SetOutputListener(std::function<void(const std::string&)> listener);

}  // namespace platform::debug
