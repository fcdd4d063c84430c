// The platform and rights tests of start-up. The program runs on the NT family of the layer. Rights
// are read from the user's groups: the superuser and members of the groups that may administer the
// machine ("sudo", "wheel", "admin") are administrators; members of the groups that reach removable
// media and drives ("plugdev", "cdrom", "disk") are power users.
#pragma once

#include <string>
#include <vector>

// False only when the version query succeeds and reports the Windows 95/98/Me platform.
bool IsWindowsNT();

// 2 administrator, 1 power user, 0 neither (also when the groups cannot be read).
int GetAdminLevel();

namespace shell {

inline constexpr int kUserLevel = 0;
inline constexpr int kPowerUserLevel = 1;
inline constexpr int kAdministratorLevel = 2;

// The level of a user with these group names; administrators are looked for first.
int AdminLevelOfGroups(bool superuser, const std::vector<std::string>& groups);

}  // namespace shell
