#include "app/cd/cddb/cddb_installation.h"

#include <cstring>
#include <random>

#include "app/shell/profile_settings.h"
#include "platform/registry/registry.h"

namespace cddb {
namespace {

std::string ReadText(HKEY key, const char* name)
{
    char buffer[256];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0)
        return {};
    return std::string(buffer, strnlen(buffer, size));
}

// `length` characters drawn from `alphabet`.
std::string RandomText(std::mt19937& random, const char* alphabet, size_t length)
{
    std::uniform_int_distribution<size_t> pick(0, std::strlen(alphabet) - 1);
    std::string text(length, ' ');
    for (char& c : text)
        c = alphabet[pick(random)];
    return text;
}

// The first start of each user takes the machine-wide `UseCDDB` into its profile: an installation looks
// discs up unless its administrator set otherwise.
bool PutMachineUseCddbInPlace()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, settings::kMachineSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool written = true;
    if (RegQueryValueExA(key, "UseCDDB", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        const DWORD on = 1;
        written = RegSetValueExA(key, "UseCDDB", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on) ==
                  ERROR_SUCCESS;
    }
    RegFlushKey(key);
    RegCloseKey(key);
    return written;
}

}  // namespace

CddbInstallation ReadCddbInstallation()
{
    CddbInstallation installation;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallationKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return installation;
    installation.clientId = ReadText(key, "ClientId");
    installation.clientKey = ReadText(key, "ClientKey");
    installation.registration = ReadText(key, "Registration");
    installation.defaultUserHandle = ReadText(key, "DefaultUserHandle");
    RegCloseKey(key);
    return installation;
}

bool PutCddbInstallationInPlace()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallationKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    struct Value {
        const char* name;
        const char* alphabet;
        size_t length;
    };
    static constexpr Value kValues[] = {
        {"ClientId", "0123456789", 7},
        {"ClientKey", "0123456789ABCDEF", 32},
        {"Registration", "abcdefghijklmnopqrstuvwxyz", 9},
        {"DefaultUserHandle", "0123456789", 10},
    };
    std::random_device seed;
    std::mt19937 random(seed());
    bool written = true;
    for (const Value& value : kValues) {
        if (!ReadText(key, value.name).empty())
            continue;
        const std::string text = RandomText(random, value.alphabet, value.length);
        written = RegSetValueExA(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS &&
                  written;
    }
    RegFlushKey(key);
    RegCloseKey(key);
    return PutMachineUseCddbInPlace() && written;
}

}  // namespace cddb
