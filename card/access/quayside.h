// The card access library: the one module that talks to card readers. Plain exported functions over
// per-drive handles; every export but DllMain returns one of the DD_ result codes (0 = success).
#pragma once

#include "platform/types.h"

#define QUAYSIDE_API extern "C" __attribute__((visibility("default")))

constexpr DWORD DD_OK = 0;
constexpr DWORD DD_E_INVALID_PARAMETER = 0x1001;
constexpr DWORD DD_E_BAD_DRIVE = 0x1002;
constexpr DWORD DD_E_BAD_BUFFER = 0x1003;
constexpr DWORD DD_E_NO_RESOURCES = 0x1004;
constexpr DWORD DD_E_WRITE_PROTECTED = 0x1005;
constexpr DWORD DD_E_MEDIUM_CHANGED = 0x1009;
constexpr DWORD DD_E_ALREADY_OPEN = 0x1081;
constexpr DWORD DD_E_NOT_OWNER = 0x1082;
constexpr DWORD DD_E_HANDLES_OPEN = 0x1101;
constexpr DWORD DD_E_BAD_HANDLE = 0x1102;
constexpr DWORD DD_E_NOT_CARD_DRIVE = 0x1181;
constexpr DWORD DD_E_INDEX = 0x1182;
constexpr DWORD DD_E_GEOMETRY = 0x1200;
constexpr DWORD DD_E_GENERAL = 0x1300;
constexpr DWORD DD_E_NOT_FOUND = 0x1301;     // Windows "file not found" / "not supported"
constexpr DWORD DD_E_ACCESS_DENIED = 0x1302;

// DDChkSDCard state bits.
constexpr WORD DD_CARD_PRESENT = 0x1;
constexpr WORD DD_CARD_WRITE_PROTECTED = 0x2;

constexpr WORD DD_HANDLE_TAG = 12;
constexpr WORD DD_MAX_SECTORS = 64;   // per DDReadPT / DDWritePT call

struct DD_Handle {
    WORD tag;          // DD_HANDLE_TAG while open
    WORD drive;        // 1 = A: ... 26 = Z:
    HANDLE osHandle;   // where the requests go
    DD_Handle* next;   // open-handle list, in opening order
};

QUAYSIDE_API BOOL DllMain(HMODULE module, DWORD reason, LPVOID reserved);
QUAYSIDE_API DWORD DDSysInit();
QUAYSIDE_API DWORD DDSysFini();
QUAYSIDE_API DWORD DDSysDrive(WORD index, WORD* drive);
QUAYSIDE_API DWORD DDInit(DD_Handle** handle, WORD drive);
QUAYSIDE_API DWORD DDFini(DD_Handle* handle);
QUAYSIDE_API DWORD DDChkSDCard(WORD drive, WORD* state);
QUAYSIDE_API DWORD DDIdentify(DWORD* sectors, DWORD* eraseSectors, WORD* cylinders, WORD* heads,
                              WORD* bytesPerSector, WORD* sectorsPerTrack, BYTE* readBlockLength, WORD* cSize,
                              BYTE* cSizeMult, BYTE reserved8[8], BYTE reserved40[40], DD_Handle* handle);
QUAYSIDE_API DWORD DDReadPT(void* buffer, WORD count, DWORD first, DD_Handle* handle);
QUAYSIDE_API DWORD DDWritePT(const void* buffer, WORD count, DWORD first, DD_Handle* handle);
QUAYSIDE_API DWORD DDLockDrive(DD_Handle* handle);
QUAYSIDE_API DWORD DDUnlockDrive(DD_Handle* handle);

// Platform classes of the library (what DllMain detects). The Windows 98/Me paths go through the
// pass-through driver's device; tests choose the class to reach each path.
constexpr BYTE DD_PLATFORM_UNSUPPORTED = 0;
constexpr BYTE DD_PLATFORM_WIN98 = 1;
constexpr BYTE DD_PLATFORM_WINME = 2;
constexpr BYTE DD_PLATFORM_NT5 = 3;
QUAYSIDE_API BYTE DDGetPlatformClass();
QUAYSIDE_API void DDSetPlatformClass(BYTE platformClass);
