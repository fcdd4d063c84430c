// The platform and rights tests of start-up. The program runs on the NT family of the layer. Every user
// is an administrator: what the rights guard (the machine-wide keys, the manager service, the CDDB
// setting) lives in the user's own folders. The group table below says what a user's groups would make
// of them (the superuser and "sudo", "wheel", "admin" administrators; "plugdev", "cdrom", "disk" power
// users), for a program that would gate on them.
#pragma once

#include <string>
#include <vector>

// False only when the version query succeeds and reports the Windows 95/98/Me platform.
bool IsWindowsNT();

// 2 administrator, 1 power user, 0 neither: 2 for every user.
int GetAdminLevel();

namespace shell {

inline constexpr int kUserLevel = 0;
inline constexpr int kPowerUserLevel = 1;
inline constexpr int kAdministratorLevel = 2;

// The level of a user with these group names; administrators are looked for first.
int AdminLevelOfGroups(bool superuser, const std::vector<std::string>& groups);

}  // namespace shell
