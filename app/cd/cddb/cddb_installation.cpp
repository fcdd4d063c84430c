#include "app/cd/cddb/cddb_installation.h"

#include <cstring>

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

}  // namespace cddb
