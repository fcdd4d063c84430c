#include "app/shell/platform_gates.h"

#include <algorithm>

#include "platform/debug/debug.h"

namespace shell {

namespace {

constexpr const char* kAdministratorGroups[] = {"sudo", "wheel", "admin"};
constexpr const char* kPowerUserGroups[] = {"plugdev", "cdrom", "disk"};

template <size_t N>
bool AnyIn(const std::vector<std::string>& groups, const char* const (&names)[N])
{
    return std::any_of(groups.begin(), groups.end(), [&](const std::string& group) {
        return std::find(std::begin(names), std::end(names), group) != std::end(names);
    });
}

}  // namespace

int AdminLevelOfGroups(bool superuser, const std::vector<std::string>& groups)
{
    if (superuser || AnyIn(groups, kAdministratorGroups))
        return kAdministratorLevel;
    if (AnyIn(groups, kPowerUserGroups))
        return kPowerUserLevel;
    return kUserLevel;
}

}  // namespace shell

bool IsWindowsNT()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return true;
    return info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS;
}

int GetAdminLevel()
{
    // What the rights guard (the machine-wide keys, the manager service, the CDDB setting) lives in the
    // user's own folders under the layer, so every user holds those rights.
    return shell::kAdministratorLevel;
}
