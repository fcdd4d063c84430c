// The per-user tree and its machine-wide backup: copied both ways with every value's type and bytes,
// seeded only into a new per-user tree, and never carrying credentials.
#include "app/shell/registry_copy.h"

#include <map>

#include "tests/app_shell/shell_fixture.h"

namespace shell_test {
namespace {

// The backup path is a fixed prefix followed by the user path, so the sync function needs only the
// latter.
const std::string kBackup = "Software\\Tavo\\OrvellaV2\\RegBuckup\\Software\\CDDB";
const std::string kUser = "Software\\CDDB";

// A tree as text: one line per key (with its class) and per value (type and bytes in hex).
std::string Dump(HKEY root, const std::string& path)
{
    // Lists the values of a key first, then each subkey followed by its own dump. A missing key
    // gives "<missing>" and an existing empty one gives an empty text, so the two can be told
    // apart.
    Key key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return "<missing>";
    std::string text;
    for (DWORD i = 0;; ++i) {
        char name[2048] = {};
        // The call overwrites the sizes with the actual lengths, so they are set anew for each
        // value. The data buffer limits test values to 512 bytes, as a failing call ends the list.
        DWORD nameChars = sizeof name;
        BYTE data[512] = {};
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key.get(), i, name, &nameChars, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        char line[64];
        std::snprintf(line, sizeof line, " type %u:", type);
        text += std::string(name) + line;
        // Bytes are written singly, so nothing is interpreted: Count from MakeTree becomes "Count
        // type 4: 01 00 00 80".
        for (DWORD b = 0; b < size; ++b) {
            std::snprintf(line, sizeof line, " %02x", data[b]);
            text += line;
        }
        text += "\n";
    }
    for (DWORD i = 0;; ++i) {
        char name[256] = {};
        char keyClass[256] = {};
        DWORD nameChars = 255;
        DWORD classChars = 255;
        if (RegEnumKeyExA(key.get(), i, name, &nameChars, nullptr, keyClass, &classChars, nullptr) != ERROR_SUCCESS)
            break;
        // The class is part of the line, so a copy that loses it differs: "[Options class 'cls']".
        text += "[" + std::string(name) + " class '" + keyClass + "']\n" + Dump(root, path + "\\" + name);
    }
    return text;
}

// Builds the awkward cases for a copy: a default value, zero bytes inside data, a value without
// data, an undefined type, a text without terminator and a name containing a backslash byte.
// Credentials sit at two depths, so a filter working only on the top key would be caught.
void MakeTree(HKEY root, const std::string& path)
{
    ASSERT_EQ(SetValue(root, path, nullptr, REG_SZ, {'d', 0}), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path, "Count", REG_DWORD, {1, 0, 0, 0x80}), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path, "Blob", REG_BINARY, {0, 0, 0xFF, 0}), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path, "List", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path, "Empty", REG_NONE, {}), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path, "Odd", 0x1234, {9}), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path, "NoTerminator", REG_SZ, {'x', 'y'}), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path, "\x83\x5C\x83\x67", REG_SZ, {'k', 0}), ERROR_SUCCESS);
    ASSERT_EQ(SetText(root, path, "ProxyPassword", "hunter2"), ERROR_SUCCESS);
    Key withClass;
    // A class is taken only when the key is created, so this must come before any value is written
    // below Options.
    ASSERT_EQ(RegCreateKeyExA(root, (path + "\\Options").c_str(), 0, const_cast<char*>("cls"),
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, withClass.out(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path + "\\Options\\Deep\\Deeper", "Level", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(SetText(root, path + "\\Options\\Deep", "AuthToken", "abc"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(root, path + "\\Options", "Flags", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
}

// The dump with the credential lines taken out.
std::string WithoutCredentials(const std::string& dump)
{
    // Needs the dump of an existing key, where each line ends in a line break. Only whole lines
    // are dropped, so key lines and other values keep their order.
    std::string kept;
    size_t start = 0;
    while (start < dump.size()) {
        const size_t end = dump.find('\n', start);
        const std::string line = dump.substr(start, end - start + 1);
        if (line.rfind("ProxyPassword", 0) != 0 && line.rfind("AuthToken", 0) != 0)
            kept += line;
        start = end + 1;
    }
    return kept;
}

class RegistryCopy : public ShellTest {};

// Seeding happens only while the user has no tree; after that the user's own values must survive
// every start.
TEST_F(RegistryCopy, NewUserTreeIsSeededOnceWithTypesAndBytesButNoCredentials)
{
    MakeTree(HKEY_LOCAL_MACHINE, kBackup);
    const std::string backup = Dump(HKEY_LOCAL_MACHINE, kBackup);
    // Makes sure that the backup really holds a credential; otherwise the comparison below would
    // prove nothing about leaving it out.
    ASSERT_NE(backup.find("ProxyPassword"), std::string::npos);

    shell::SyncUserRegistryKey(shell::kSyncAtStart, kUser.c_str());
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, kUser), WithoutCredentials(backup));

    // A second start finds the per-user tree and copies nothing.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, kUser, "Mine", "kept"), ERROR_SUCCESS);
    // Both sides now differ, so a second copy would show as a changed Count.
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, kBackup, "Count", "changed"), ERROR_SUCCESS);
    const std::string user = Dump(HKEY_CURRENT_USER, kUser);
    shell::SyncUserRegistryKey(shell::kSyncAtStart, kUser.c_str());
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, kUser), user);
}

// The backup is replaced and not merged: what only the old backup held must be gone afterwards.
TEST_F(RegistryCopy, ExitReplacesTheBackupWithTheUserTreeWithoutCredentials)
{
    // One stale subkey and one stale value, since the two are removed by separate steps.
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, kBackup + "\\Stale", "Old", "gone"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, kBackup, "OldValue", "gone"), ERROR_SUCCESS);
    MakeTree(HKEY_CURRENT_USER, kUser);
    shell::SyncUserRegistryKey(shell::kSyncAtExit, kUser.c_str());
    const std::string user = Dump(HKEY_CURRENT_USER, kUser);
    EXPECT_EQ(Dump(HKEY_LOCAL_MACHINE, kBackup), WithoutCredentials(user));
    EXPECT_NE(user.find("AuthToken"), std::string::npos);  // the user's own tree keeps them

    // Seeding a new user from that backup gives the same tree back.
    ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, kUser.c_str()), ERROR_SUCCESS);
    // The round trip goes through a restart, so the seeding works from the stored backup.
    RestartStore();
    shell::SyncUserRegistryKey(shell::kSyncAtStart, kUser.c_str());
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, kUser), WithoutCredentials(user));
}

// With no user tree the exit must not empty the backup, and it must not create a user tree either.
TEST_F(RegistryCopy, ExitWithoutAUserTreeLeavesTheBackupAlone)
{
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, kBackup, "Kept", "yes"), ERROR_SUCCESS);
    shell::SyncUserRegistryKey(shell::kSyncAtExit, kUser.c_str());
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kBackup, "Kept"), "yes");
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, kUser), "<missing>");
}

TEST_F(RegistryCopy, TreeFunctionsWithoutAFilterCopyEverything)
{
    MakeTree(HKEY_CURRENT_USER, "Software\\From");
    Key from;
    Key to;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\From", from), ERROR_SUCCESS);
    // The old subkey gives the target something that the replacement has to remove.
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\To\\Old", to), ERROR_SUCCESS);
    Key target;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\To", target), ERROR_SUCCESS);
    EXPECT_EQ(ReplaceRegTree(from.get(), target.get()), ERROR_SUCCESS);
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, "Software\\To"), Dump(HKEY_CURRENT_USER, "Software\\From"));
    EXPECT_EQ(DeleteAllRegSubkeys(target.get()), ERROR_SUCCESS);
    EXPECT_EQ(DeleteAllRegValues(target.get()), ERROR_SUCCESS);
    // Empty and not "<missing>": the two calls clear the subkeys and the values but leave the key
    // itself.
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, "Software\\To"), "");
    // A source that does not exist is reported as an error to the caller.
    EXPECT_NE(CopyRegValues(HKEY_CURRENT_USER, "Software\\Nothing", target.get()), ERROR_SUCCESS);
}

}  // namespace
}  // namespace shell_test
