// The registry calls over the HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE hives (HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes). The hives are files under the storage folder, thread-safe and
// safe between processes; REG_SZ, REG_DWORD, REG_BINARY (and any other type) keep their bytes unchanged.
#pragma once

#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/threads.h"
#include "platform/types.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;

// These root handles are fixed numbers, not addresses, and must not be dereferenced. The constants
// are unsigned, so a 64-bit handle gets zero upper bits. They are macros because reinterpret_cast
// is not allowed in a constant expression.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// The type is a tag stored beside the bytes; it causes no conversion, so reader and writer must
// agree on the layout.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
// The two values reported through the disposition argument of RegCreateKeyExA.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
// The bits are 0x20000 for the standard read right plus 0x0001, 0x0008 and 0x0010: query,
// enumerate and notify.
constexpr REGSAM KEY_READ = 0x20019;
// 0x20000 plus 0x0002 and 0x0004. Query is not included, so code that also reads values must ask
// for KEY_READ as well.
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
// The low part 0x3F is the sum of the six single rights above, 0x01 to 0x20.
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Registry calls return such codes directly as their LONG result, so callers test that result
// against ERROR_SUCCESS.
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_KEY_DELETED = 1018;

// A key handed out through result belongs to the caller and needs a RegCloseKey; UniqueKey::Create
// pairs the two.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// The names without the A suffix are inline functions rather than macros, so the preprocessor
// leaves other identifiers with the same name alone. Each must keep the parameter order of the
// call it forwards to.
inline LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                           LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    return RegCreateKeyExA(key, subKey, reserved, keyClass, options, access, security, result, disposition);
}
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
inline LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return RegOpenKeyExA(key, subKey, options, access, result);
}
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);
// dataSize works both ways: the buffer's capacity in bytes goes in, the size of the data comes
// out. It must be set again before each call that reuses the variable.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
inline LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    return RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}
// Bytes are kept unchanged, so the terminating zero of a REG_SZ is stored only if dataSize counts
// it: "abc" needs 4.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
inline LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    return RegSetValueExA(key, valueName, reserved, type, data, dataSize);
}
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
inline LONG RegDeleteValue(HKEY key, LPCSTR valueName)
{
    return RegDeleteValueA(key, valueName);
}
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
inline LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    return RegDeleteKeyA(key, subKey);
}
// Deletes a key with everything below it; a null sub-key empties `key` itself.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);
inline LONG RegDeleteTree(HKEY key, LPCSTR subKey)
{
    return RegDeleteTreeA(key, subKey);
}
// The index is a position, not a lasting identity. Deleting a sub-key moves the later ones down,
// so a loop that deletes should run from the highest index or keep asking for index 0. nameChars
// is the capacity on entry and the length on return, so it must be reset for each call.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classChars, FILETIME* lastWriteTime);
inline LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPSTR keyClass,
                         LPDWORD classChars, FILETIME* lastWriteTime)
{
    return RegEnumKeyExA(key, index, name, nameChars, reserved, keyClass, classChars, lastWriteTime);
}
// Two separate in-out sizes apply here, valueNameChars for the name and dataSize for the data;
// both need resetting on each step of a loop.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameChars, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);
inline LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameChars, LPDWORD reserved, LPDWORD type,
                         LPBYTE data, LPDWORD dataSize)
{
    return RegEnumValueA(key, index, valueName, valueNameChars, reserved, type, data, dataSize);
}
// The longest name lengths leave out the terminating zero, so a buffer for a longest name of 8
// needs 9 characters.
LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                      LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes, FILETIME* lastWriteTime);
inline LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                            LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                            LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes, FILETIME* lastWriteTime)
{
    return RegQueryInfoKeyA(key, keyClass, classChars, reserved, subKeys, maxSubKeyChars, maxClassChars, values, maxValueNameChars, maxValueBytes, securityDescriptorBytes, lastWriteTime);
}

namespace platform::registry {

// The folder that holds the hive files. By default $ORVELLA_CONFIG_DIR, else $XDG_CONFIG_HOME/orvella,
// else ~/.config/orvella, each with "/registry" appended. Tests give their own folder.
void SetStorageFolder(const std::string& folder);
std::string StorageFolder();

}  // namespace platform::registry
