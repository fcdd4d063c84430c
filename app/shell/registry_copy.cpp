#include "app/shell/registry_copy.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/shell/profile_settings.h"

namespace {

constexpr DWORD kValueNameBytes = 2048;
constexpr DWORD kKeyNameBytes = 255;

// Closes a key at scope end.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

LONG DeleteAllRegValues(HKEY key)
{
    while (true) {
        char name[kValueNameBytes] = {};
        DWORD nameChars = sizeof name;
        LONG result = RegEnumValueA(key, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (result == ERROR_SUCCESS)
            result = RegDeleteValueA(key, name);
        if (result != ERROR_SUCCESS)
            return result;
    }
}

LONG DeleteAllRegSubkeys(HKEY key)
{
    while (true) {
        char name[kKeyNameBytes + 1] = {};
        DWORD nameChars = kKeyNameBytes;
        LONG result = RegEnumKeyExA(key, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (result == ERROR_SUCCESS)
            result = RegDeleteTreeA(key, name);
        if (result != ERROR_SUCCESS)
            return result;
    }
}

LONG CopyRegValues(HKEY sourceRoot, const char* subKey, HKEY target, RegValueFilter filter)
{
    OpenKey source;
    LONG result = RegOpenKeyExA(sourceRoot, subKey, 0, KEY_ALL_ACCESS, source.out());
    if (result != ERROR_SUCCESS)
        return result;
    DWORD valueCount = 0;
    DWORD longestData = 0;
    result = RegQueryInfoKeyA(source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount,
                              nullptr, &longestData, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    std::vector<BYTE> data(std::max<DWORD>(longestData, 1), 0);
    for (DWORD index = 0; index < valueCount; ++index) {
        char name[kValueNameBytes] = {};
        DWORD nameChars = sizeof name;
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        result = RegEnumValueA(source.get(), index, name, &nameChars, nullptr, &type, data.data(), &size);
        if (result != ERROR_SUCCESS)
            return result;
        if (filter != nullptr && !filter(name))
            continue;
        result = RegSetValueExA(target, name, 0, type, data.data(), size);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

LONG CopyRegTree(HKEY source, HKEY target, RegValueFilter filter)
{
    for (DWORD index = 0;; ++index) {
        char name[kKeyNameBytes + 1] = {};
        char keyClass[kKeyNameBytes + 1] = {};
        DWORD nameChars = kKeyNameBytes;
        DWORD classChars = kKeyNameBytes;
        LONG result = RegEnumKeyExA(source, index, name, &nameChars, nullptr, keyClass, &classChars, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (result != ERROR_SUCCESS)
            return result;
        OpenKey copy;
        result = RegCreateKeyExA(target, name, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 copy.out(), nullptr);
        if (result == ERROR_SUCCESS)
            result = CopyRegValues(source, name, copy.get(), filter);
        OpenKey child;
        if (result == ERROR_SUCCESS)
            result = RegOpenKeyExA(source, name, 0, KEY_ALL_ACCESS, child.out());
        if (result == ERROR_SUCCESS)
            result = CopyRegTree(child.get(), copy.get(), filter);
        if (result != ERROR_SUCCESS)
            return result;
    }
}

LONG ReplaceRegTree(HKEY source, HKEY target, RegValueFilter filter)
{
    LONG result = DeleteAllRegValues(target);
    if (result == ERROR_SUCCESS)
        result = DeleteAllRegSubkeys(target);
    if (result == ERROR_SUCCESS)
        result = CopyRegValues(source, nullptr, target, filter);
    if (result == ERROR_SUCCESS)
        result = CopyRegTree(source, target, filter);
    return result;
}

namespace shell {

bool IsShareableValue(const char* valueName)
{
    std::string name = valueName != nullptr ? valueName : "";
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* secret : {"password", "passwd", "pwd", "credential", "secret", "token"})
        if (name.find(secret) != std::string::npos)
            return false;
    return true;
}

void SyncUserRegistryKey(int direction, const char* subKey)
{
    if (subKey == nullptr)
        return;
    const std::string backup = std::string(settings::kBackupKeyPrefix) + subKey;
    OpenKey user;
    OpenKey machine;
    if (direction == kSyncAtStart) {
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            user.out(), &disposition) != ERROR_SUCCESS)
            return;
        if (disposition == REG_CREATED_NEW_KEY &&
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, backup.c_str(), 0, KEY_READ, machine.out()) == ERROR_SUCCESS) {
            ReplaceRegTree(machine.get(), user.get(), IsShareableValue);
            RegFlushKey(machine.get());
        }
        RegFlushKey(user.get());
    } else if (direction == kSyncAtExit) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, user.out()) != ERROR_SUCCESS)
            return;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, backup.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, machine.out(), nullptr) != ERROR_SUCCESS)
            return;
        ReplaceRegTree(user.get(), machine.get(), IsShareableValue);
        RegFlushKey(user.get());
        RegFlushKey(machine.get());
    }
}

}  // namespace shell
