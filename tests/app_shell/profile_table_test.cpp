// The one table of the program's settings: each key keeps its type through a restart of the store, and
// each reader's default answers while the key is unset.
#include "app/shell/profile_settings.h"
#include "tests/app_shell/shell_fixture.h"

namespace shell_test {
namespace {

using settings::ProfileKey;
using settings::ValueType;

class ProfileTable : public ShellTest {};

// Asks the registry directly instead of the settings functions, so a wrong stored type cannot be
// hidden by a reader that converts. REG_NONE comes back when the section or the value is missing.
DWORD StoredType(const ProfileKey& key)
{
    Key section;
    const std::string path = platform::profile::AppKeyPath() + "\\" + key.section;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, section.out()) != ERROR_SUCCESS)
        return REG_NONE;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // With no data buffer the call reports only type and size, so a value of any length will do.
    RegQueryValueExA(section.get(), key.name, nullptr, &type, nullptr, &size);
    return type;
}

// Three stages on one store: defaults while nothing is set, a write and read with a restart
// between them, and defaults again after clearing.
TEST_F(ProfileTable, EveryKeyKeepsItsTypeAndValueThroughARestartAndReadersGiveTheirDefaults)
{
    namespace d = settings::defaults;
    // Only one of the two defaults counts, chosen by the type of the key; number rows leave the
    // text null.
    struct Read {
        const ProfileKey& key;
        int number;
        const char* text;
    };
    // Some keys appear more than once because the default belongs to the reader, not to the key:
    // the start-up, the settings dialog and the controller each bring their own for UseCDDB.
    const Read readers[] = {
        {settings::kMediaPath, 0, ""},
        {settings::kMediaPath, 0, d::kMediaFolder},
        {settings::kCdMediaPath, 0, ""},
        {settings::kUseCddb, d::kUseCddbAtStartUp, nullptr},
        {settings::kUseCddb, d::kUseCddbInSettingsDialog, nullptr},
        {settings::kUseCddb, d::kUseCddbInController, nullptr},
        {settings::kUseProxy, d::kUseProxy, nullptr},
        {settings::kShowCddbError, d::kShowCddbError, nullptr},
        {settings::kIntervalTime, d::kIntervalTimeInController, nullptr},
        {settings::kIntervalTime, d::kIntervalTimeInSettingsDialog, nullptr},
        {settings::kCheckBoxes, d::kCheckBoxes, nullptr},
        {settings::kRepeatMode, d::kRepeatMode, nullptr},
        {settings::kShowList, d::kShowList, nullptr},
        {settings::kReadFrame, d::kReadFrame, nullptr},
        {settings::kInterval, d::kInterval, nullptr},
        {settings::kFrameSize, d::kFrameSize, nullptr},
        {settings::kJitterCheck, d::kJitterCheck, nullptr},
        {settings::kRecordSpeed, d::kRecordSpeed, nullptr},
        {settings::kRipAuto, d::kRipAuto, nullptr},
        {settings::kAnalogCheck, d::kAnalogCheck, nullptr},
        {settings::kAutoPlayCommand, 0, ""},
        {settings::kProgramPath, 0, ""},
    };
    // Nothing is stored yet, so each read must return exactly the default passed in.
    for (const Read& r : readers) {
        if (r.key.type == ValueType::Int)
            EXPECT_EQ(settings::ReadInt(r.key, r.number), r.number) << r.key.name;
        else
            EXPECT_EQ(settings::ReadText(r.key, r.text), r.text) << r.key.name;
    }
    EXPECT_EQ(settings::ReadText(settings::kMediaPath), "");

    // The number keys get -7, -8, -9 and so on, and the texts end in the name of their key, so two
    // keys sharing one entry would be noticed.
    int number = 7;
    for (const ProfileKey* key : settings::kAllKeys) {
        if (key->type == ValueType::Int)
            ASSERT_TRUE(settings::WriteInt(*key, -number++)) << key->name;
        else
            ASSERT_TRUE(settings::WriteText(*key, (std::string("C:\\\x83\x5C\\") + key->name).c_str())) << key->name;
    }
    // Reading after a restart shows that the values were kept by the store and not just in memory.
    RestartStore();
    // The counter begins again at 7 and the keys are walked in the same order, so each read
    // expects the number written for that key.
    number = 7;
    for (const ProfileKey* key : settings::kAllKeys) {
        if (key->type == ValueType::Int) {
            // No key was given 12345, so getting it would mean that the entry was lost.
            EXPECT_EQ(settings::ReadInt(*key, 12345), -number++) << key->name;
            EXPECT_EQ(StoredType(*key), REG_DWORD) << key->name;
        } else {
            EXPECT_EQ(settings::ReadText(*key, "dflt"), std::string("C:\\\x83\x5C\\") + key->name) << key->name;
            EXPECT_EQ(StoredType(*key), REG_SZ) << key->name;
        }
    }

    // A deleted entry answers its reader's default again.
    ASSERT_TRUE(settings::DeleteEntry(settings::kRepeatMode));
    // Writing a null text is the other way to clear an entry; the empty default is read back
    // below.
    ASSERT_TRUE(settings::WriteText(settings::kLastPlaylist, nullptr));
    RestartStore();
    EXPECT_EQ(settings::ReadInt(settings::kRepeatMode, d::kRepeatMode), d::kRepeatMode);
    EXPECT_EQ(settings::ReadText(settings::kLastPlaylist), "");
}

TEST_F(ProfileTable, MachineWideUseCddbIsTheFirstByteOfItsValue)
{
    // Without the machine-wide key there is no answer at all, whereas a key without the value, at
    // the end of this test, answers 0.
    EXPECT_FALSE(settings::ReadMachineUseCddb().has_value());
    struct Case {
        DWORD type;
        std::vector<BYTE> data;
        int expected;
    };
    // The type is ignored and the first byte is taken as a signed number: the text "1" gives 49,
    // the code of its character, and FF gives -1. Four bytes can be read, five cannot.
    const Case cases[] = {
        {REG_DWORD, {1, 0, 0, 0}, 1},
        {REG_DWORD, {0, 0, 0, 0}, 0},
        {REG_SZ, {'1', 0}, '1'},
        {REG_BINARY, {0xFF}, -1},
        {REG_BINARY, {1, 2, 3, 4, 5}, 0},  // too long to read: off
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetValue(HKEY_LOCAL_MACHINE, settings::kMachineSettingsKey, "UseCDDB", c.type, c.data), ERROR_SUCCESS);
        EXPECT_EQ(settings::ReadMachineUseCddb(), c.expected) << c.type;
    }
    // Only the value is deleted and the key stays, which separates this case from the first check.
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, settings::kMachineSettingsKey, 0, KEY_ALL_ACCESS, key.out()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(key.get(), "UseCDDB"), ERROR_SUCCESS);
    EXPECT_EQ(settings::ReadMachineUseCddb(), 0);  // a first run stores off, never the byte '0' (48)
}

}  // namespace
}  // namespace shell_test
