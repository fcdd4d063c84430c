/*
 * Clears and copies registry trees, and uses that to move a user's key to and from a machine-wide
 * backup. SyncUserRegistryKey picks source and target and hands them to ReplaceRegTree, which
 * empties the target, copies the root's own values and then lets CopyRegTree recurse through the
 * sub-keys. Errors travel back as registry codes, so the first failure also stops the levels above
 * it. The filter given at the top is passed down to each value copy.
 */
#include "app/shell/registry_copy.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/shell/profile_settings.h"
#include "platform/registry/unique_key.h"

using platform::registry::UniqueKey;

namespace {

constexpr DWORD kValueNameBytes = 2048;
constexpr DWORD kKeyNameBytes = 255;

}  // namespace

LONG DeleteAllRegValues(HKEY key)
{
    // Index 0 is asked for on each pass because a deletion moves the remaining values down; a
    // rising index would skip some of them.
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
        // RegDeleteTreeA takes the sub-key with everything below it; a plain key deletion fails on
        // a key that still has sub-keys.
        if (result == ERROR_SUCCESS)
            result = RegDeleteTreeA(key, name);
        if (result != ERROR_SUCCESS)
            return result;
    }
}

LONG CopyRegValues(HKEY sourceRoot, const char* subKey, HKEY target, RegValueFilter filter)
{
    UniqueKey source;
    LONG result = source.Open(sourceRoot, subKey, KEY_ALL_ACCESS);
    if (result != ERROR_SUCCESS)
        return result;
    DWORD valueCount = 0;
    DWORD longestData = 0;
    result = RegQueryInfoKeyA(source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount,
                              nullptr, &longestData, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // At least one byte, so that RegEnumValueA gets a real buffer even when all the values are
    // empty.
    std::vector<BYTE> data(std::max<DWORD>(longestData, 1), 0);
    for (DWORD index = 0; index < valueCount; ++index) {
        char name[kValueNameBytes] = {};
        DWORD nameChars = sizeof name;
        DWORD type = 0;
        // Reset on each pass, since the call replaces the buffer's room with the size of the value
        // found. With a longest value of 40 bytes and a current one of 4, it goes in as 40 and
        // RegSetValueExA writes just 4.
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

// Source's own values are not copied here, which is why ReplaceRegTree calls CopyRegValues first.
// Each sub-key gets its values before its children, and the index can rise because source is not
// changed.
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
        UniqueKey copy;
        result = copy.Create(target, name, KEY_ALL_ACCESS, nullptr, keyClass);
        if (result == ERROR_SUCCESS)
            result = CopyRegValues(source, name, copy.get(), filter);
        UniqueKey child;
        if (result == ERROR_SUCCESS)
            result = child.Open(source, name, KEY_ALL_ACCESS);
        if (result == ERROR_SUCCESS)
            result = CopyRegTree(child.get(), copy.get(), filter);
        if (result != ERROR_SUCCESS)
            return result;
    }
}

// Nothing is undone after a failure: the target stays emptied or partly filled.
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

// Looks for the words anywhere in the lowered name: "UserPassword" becomes "userpassword" and is
// refused, and so is "TokenCount". A null name passes.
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
    UniqueKey user;
    UniqueKey machine;
    if (direction == kSyncAtStart) {
        // Create also opens a key that exists already; the disposition tells the two cases apart.
        DWORD disposition = 0;
        if (user.Create(HKEY_CURRENT_USER, subKey, KEY_ALL_ACCESS, &disposition) != ERROR_SUCCESS)
            return;
        if (disposition == REG_CREATED_NEW_KEY &&
            machine.Open(HKEY_LOCAL_MACHINE, backup.c_str(), KEY_READ) == ERROR_SUCCESS) {
            ReplaceRegTree(machine.get(), user.get(), IsShareableValue);
            RegFlushKey(machine.get());
        }
        RegFlushKey(user.get());
    } else if (direction == kSyncAtExit) {
        if (user.Open(HKEY_CURRENT_USER, subKey, KEY_READ) != ERROR_SUCCESS ||
            machine.Create(HKEY_LOCAL_MACHINE, backup.c_str()) != ERROR_SUCCESS)
            return;
        // The backup is emptied first, so values the user has deleted disappear from it too.
        ReplaceRegTree(user.get(), machine.get(), IsShareableValue);
        RegFlushKey(user.get());
        RegFlushKey(machine.get());
    }
}

}  // namespace shell
