/*
 * Reads and writes typed settings through the layer's profile calls; one read goes straight to the
 * machine-wide registry key instead. The typed calls assert that the key's declared type fits,
 * which catches a mismatch only in builds with assertions on.
 */
#include "app/shell/profile_settings.h"

#include <cassert>

#include "platform/registry/profile.h"
#include "platform/registry/registry.h"

namespace settings {

int ReadInt(const ProfileKey& key, int defaultValue)
{
    assert(key.type == ValueType::Int);
    return static_cast<int>(platform::profile::GetProfileInt(key.section, key.name, defaultValue));
}

std::string ReadText(const ProfileKey& key, const char* defaultValue)
{
    assert(key.type == ValueType::Text);
    return platform::profile::GetProfileString(key.section, key.name, defaultValue);
}

bool WriteInt(const ProfileKey& key, int value)
{
    assert(key.type == ValueType::Int);
    return platform::profile::WriteProfileInt(key.section, key.name, value) != FALSE;
}

bool WriteText(const ProfileKey& key, const char* value)
{
    assert(key.type == ValueType::Text);
    return platform::profile::WriteProfileString(key.section, key.name, value) != FALSE;
}

bool DeleteEntry(const ProfileKey& key)
{
    // A null text removes the entry whatever its type, so number keys are deleted this way too and
    // no type is asserted.
    return platform::profile::WriteProfileString(key.section, key.name, nullptr) != FALSE;
}

std::optional<int> ReadMachineUseCddb()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    BYTE buffer[4] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    // A value that cannot be read (missing, or longer than 4 bytes) means off, not the byte '0' (48),
    // which the CDDB setting would take for neither off nor on.
    if (RegQueryValueExA(key, "UseCDDB", nullptr, &type, buffer, &size) != ERROR_SUCCESS)
        buffer[0] = 0;
    RegCloseKey(key);
    // Only the first byte counts: a DWORD of 1, stored as 01 00 00 00, gives 1, and a first byte
    // of 0xFF gives -1.
    return static_cast<int>(static_cast<signed char>(buffer[0]));
}

}  // namespace settings
