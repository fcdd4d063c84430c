/*
 * Turns the version record from GetVersionExA into one DD_PLATFORM_ class. DetectPlatform fetches
 * the record and hands three of its numbers to ClassifyPlatform, which makes no system call and so
 * can be run on any version numbers; whatever is not recognised becomes DD_PLATFORM_UNSUPPORTED.
 */
#include "card/access/dd_platform.h"

#include "card/access/quayside.h"
#include "platform/win32.h"

namespace quayside {

namespace {

constexpr DWORD kPlatformWin9x = 1;
constexpr DWORD kPlatformNt = 2;
constexpr DWORD kExtendedRecordSize = 156;
constexpr DWORD kBasicRecordSize = 148;

// The extended version record: the basic record followed by the service pack and product fields.
struct ExtendedVersionRecord {
    OSVERSIONINFOA basic;
    WORD servicePackMajor;
    WORD servicePackMinor;
    WORD suiteMask;
    BYTE productType;
    BYTE reserved;
};
static_assert(sizeof(ExtendedVersionRecord) == kExtendedRecordSize);

}  // namespace

BYTE ClassifyPlatform(DWORD platformId, DWORD major, DWORD minor)
{
    if (platformId == kPlatformWin9x) {
        // Version 4.10 lands here, and so does a major above 4 whatever its minor; 4.90 goes on to
        // the next test.
        if (major > 4 || (major == 4 && minor == 10))
            return DD_PLATFORM_WIN98;
        if (major == 4 && minor > 10)
            return DD_PLATFORM_WINME;
        return DD_PLATFORM_UNSUPPORTED;   // Windows 95
    }
    if (platformId == kPlatformNt)
        return major >= 5 ? DD_PLATFORM_NT5 : DD_PLATFORM_UNSUPPORTED;
    return DD_PLATFORM_UNSUPPORTED;
}

BYTE DetectPlatform()
{
    ExtendedVersionRecord record{};
    OSVERSIONINFOA& info = record.basic;
    info.dwOSVersionInfoSize = kExtendedRecordSize;
    // A system that refuses the 156-byte size gets a second try with 148; the classification needs
    // only fields of the basic part.
    if (!GetVersionExA(&info)) {
        info.dwOSVersionInfoSize = kBasicRecordSize;
        if (!GetVersionExA(&info))
            return DD_PLATFORM_UNSUPPORTED;
    }
    return ClassifyPlatform(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

}  // namespace quayside
