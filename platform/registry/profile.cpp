/*
 * Keeps an application's settings as registry values below one per-user key. SetRegistryKey
 * records the path of that key, and the other calls build a section's path from it, open the
 * section for the length of one call and turn registry errors into the default or FALSE. The mutex
 * guards only the recorded path, which is copied out before any registry call is made.
 */
#include "platform/registry/profile.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::profile {
namespace {

struct ProfileState {
    std::mutex mutex;
    std::string appKey;
};

ProfileState& State()
{
    // Never deleted, so the profile can still be used while other statics are being destroyed at
    // exit.
    static ProfileState* state = new ProfileState;
    return *state;
}

// Opens (or creates) the section's key; null when the profile has no key yet or it cannot be opened.
HKEY OpenSection(const char* section, bool create)
{
    std::string path = AppKeyPath();
    if (path.empty() || !section)
        return nullptr;
    path += '\\';
    path += section;
    HKEY key = nullptr;
    LONG result = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                         : RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
    return result == ERROR_SUCCESS ? key : nullptr;
}

// Owns a section's handle for one scope and closes it on every way out. The key may be null, so
// callers test get() first; copying is barred because two owners would close the same handle
// twice.
class SectionKey {
public:
    SectionKey(const char* section, bool create) : key_(OpenSection(section, create)) {}
    ~SectionKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    SectionKey(const SectionKey&) = delete;
    SectionKey& operator=(const SectionKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_;
};

}  // namespace

void SetRegistryKey(const char* registryKey, const char* appName)
{
    ProfileState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Clearing first means that a null or empty argument switches the profile off rather than
    // leaving the former key in force.
    s.appKey.clear();
    if (registryKey && *registryKey && appName && *appName)
        s.appKey = std::string("Software\\") + registryKey + "\\" + appName;
}

std::string AppKeyPath()
{
    ProfileState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.appKey;
}

UINT GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    SectionKey key(section, false);
    if (!key.get() || !entry)
        return static_cast<UINT>(defaultValue);
    // size goes in as the room available and comes back as the stored size, so a REG_DWORD value
    // holding fewer than four bytes is turned down below.
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueEx(key.get(), entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(defaultValue);
    return value;
}

std::string GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    std::string fallback = defaultValue ? defaultValue : "";
    SectionKey key(section, false);
    if (!key.get() || !entry)
        return fallback;
    // The first query asks only for the size, the second fetches the data. If the value has grown
    // in between, the second fails and the default is returned.
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key.get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return fallback;
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(key.get(), entry, nullptr, &type, data.data(), &size) != ERROR_SUCCESS || type != REG_SZ)
        return fallback;
    // The stored text may or may not carry its terminator; it ends at the first zero either way.
    data.resize(size);
    std::string text(data.begin(), data.end());
    // Without a zero, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

BOOL WriteProfileInt(const char* section, const char* entry, int value)
{
    SectionKey key(section, true);
    if (!key.get() || !entry)
        return FALSE;
    DWORD data = static_cast<DWORD>(value);
    return RegSetValueEx(key.get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
                   ERROR_SUCCESS
               ? TRUE
               : FALSE;
}

BOOL WriteProfileString(const char* section, const char* entry, const char* value)
{
    if (!section)
        return FALSE;
    if (!entry) {
        std::string appKey = AppKeyPath();
        if (appKey.empty())
            return FALSE;
        HKEY app = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, appKey.c_str(), 0, KEY_WRITE, &app) != ERROR_SUCCESS)
            return FALSE;
        LONG result = RegDeleteTree(app, section);
        RegCloseKey(app);
        return result == ERROR_SUCCESS ? TRUE : FALSE;
    }
    // The section is created only when there is a value to store; deleting an entry from a section
    // that does not exist returns FALSE and leaves no empty key behind.
    SectionKey key(section, value != nullptr);
    if (!key.get())
        return FALSE;
    if (!value)
        return RegDeleteValue(key.get(), entry) == ERROR_SUCCESS ? TRUE : FALSE;
    // The terminator is stored too, so "abc" takes four bytes.
    return RegSetValueEx(key.get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                         static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS
               ? TRUE
               : FALSE;
}

}  // namespace platform::profile
