// The platform and rights gates of start-up.
#include "app/shell/platform_gates.h"

#include <gtest/gtest.h>

namespace {

using Groups = std::vector<std::string>;

TEST(PlatformGates, TheLayerIsOfTheNtFamilyAndEveryUserAnAdministrator)
{
    EXPECT_TRUE(IsWindowsNT());
    EXPECT_EQ(GetAdminLevel(), shell::kAdministratorLevel);  // every user, whatever the groups
}

TEST(PlatformGates, RightsFollowTheUsersGroupsAdministratorsFirst)
{
    struct Case {
        bool superuser;
        Groups groups;
        int level;
    };
    const Case cases[] = {
        {false, {}, 0},
        {false, {"users", "audio", "video"}, 0},
        {false, {"users", "plugdev"}, 1},
        {false, {"cdrom"}, 1},
        {false, {"disk"}, 1},
        {false, {"plugdev", "sudo"}, 2},  // an administrator listed after a power-user group
        {false, {"wheel"}, 2},
        {false, {"admin"}, 2},
        {false, {"sudoers", "Sudo", "plugdevs"}, 0},  // whole names, case kept
        {true, {}, 2},
    };
    for (const Case& c : cases) {
        std::string list;
        for (const std::string& g : c.groups)
            list += g + " ";
        EXPECT_EQ(shell::AdminLevelOfGroups(c.superuser, c.groups), c.level) << list << c.superuser;
    }
}

}  // namespace
