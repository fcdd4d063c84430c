#include "app/shell/platform_gates.h"

#include <algorithm>
#include <grp.h>
#include <unistd.h>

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
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return shell::kUserLevel;
    std::vector<gid_t> ids(static_cast<size_t>(count) + 1);
    const int got = ::getgroups(count, ids.data());
    if (got < 0)
        return shell::kUserLevel;
    ids.resize(static_cast<size_t>(got));
    ids.push_back(::getegid());
    std::vector<std::string> names;
    for (gid_t id : ids) {
        group entry{};
        group* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
            names.emplace_back(found->gr_name);
    }
    return shell::AdminLevelOfGroups(::geteuid() == 0, names);
}
