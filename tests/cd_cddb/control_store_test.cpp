// The stand-in control keeps its options and its registered user in its own file beside the disc database:
// what one program run stores, the next run shows; a missing or damaged file is a fresh installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb_standin/control_store.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/shell/profile_settings.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "tests/cd_cddb/cddb_fixture.h"
#include "tests/support/child_process.h"

namespace cddb_test {
namespace {

using cddb_standin::State;

// A program run of its own: the profile in registryFolder, the control over databaseFolder.
void StartRun(const std::string& registryFolder, const std::string& databaseFolder, RecordingUi* ui)
{
    platform::registry::SetStorageFolder(registryFolder);
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    cddb::SetCddbUi(ui);
    cddb_standin::Install(databaseFolder);
}

// Child: what CDDB設定 stores with OK (proxy on, 45 s, 30 MB), and the user registration of the start-up.
int StoreSettings(const std::vector<std::string>& args)
{
    RecordingUi ui;
    StartRun(args.at(0), args.at(1), &ui);
    settings::WriteText(settings::kCddbUserHandle, "1122334455");
    if (!CCDDBClient().SetProxySettings(1, 45, "gate.lan", 3128, 30))
        return 2;
    CCDDBClient client;
    return client.Initialize() && client.RegisterUser() && ui.messages.empty() ? 0 : 3;
}
test_support::ChildRoleRegistrar storeSettings("cddb-store-settings", StoreSettings);

// Child: what CDDB設定 shows when it opens, and the user the control knows, written into args[2].
int ShowSettings(const std::vector<std::string>& args)
{
    RecordingUi ui;
    StartRun(args.at(0), args.at(1), &ui);
    int use = -1, seconds = -1, port = -1, size = -1;
    std::string server;
    if (!CCDDBClient().GetProxySettings(&use, &seconds, &server, &port, &size))
        return 2;
    const std::u16string& handle = State().userHandle;
    std::ofstream(args.at(2)) << use << " " << seconds << " " << server << " " << port << " " << size << " "
                              << std::string(handle.begin(), handle.end());
    return 0;
}
test_support::ChildRoleRegistrar showSettings("cddb-show-settings", ShowSettings);

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ControlStoreTest : public CddbTest {};

TEST_F(ControlStoreTest, WhatOneRunStoresTheNextRunShows)
{
    const std::string registry = temp_.File("runs-registry");
    const std::string shown = temp_.File("shown.txt");
    ASSERT_EQ(test_support::RunChild("cddb-store-settings", {registry, DatabaseFolder()}), 0);
    ASSERT_EQ(test_support::RunChild("cddb-show-settings", {registry, DatabaseFolder(), shown}), 0);
    EXPECT_EQ(ReadText(shown), "1 45 gate.lan 3128 30 1122334455");
    // Kept in the control's own file beside its database, for its owner only.
    const std::string stored = DatabaseFolder() + ".control";
    EXPECT_TRUE(std::filesystem::is_regular_file(stored));
    EXPECT_EQ(std::filesystem::status(stored).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

TEST_F(ControlStoreTest, TextsAndNumbersComeBackAsTheyWere)
{
    cddb_standin::StoredControl control;
    control.options.languageId = u"44";
    control.options.localFolder = u"/opt/orvella/";
    control.options.proxyServer = u"\u30D7\u30ED\u30AD\u30B7 100% = line\nbreak\ttab\u007F";
    control.options.proxyPort = 65535;
    control.options.timeoutMs = -2147483647 - 1;
    control.options.localSizeMB = 2147483647;
    control.options.lookupFlags = 0x7000;
    control.options.progressEvents = 0;
    control.userHandle = u"1122334455";
    control.userPassword = u"=11223=";
    const auto text = cddb_standin::ControlStoreText(control);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("line\nbreak"), std::string::npos);
    const auto back = cddb_standin::ParseControlStore(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->options.languageId, control.options.languageId);
    EXPECT_EQ(back->options.localFolder, control.options.localFolder);
    EXPECT_EQ(back->options.proxyServer, control.options.proxyServer);
    EXPECT_EQ(back->options.proxyPort, control.options.proxyPort);
    EXPECT_EQ(back->options.timeoutMs, control.options.timeoutMs);
    EXPECT_EQ(back->options.localSizeMB, control.options.localSizeMB);
    EXPECT_EQ(back->options.lookupFlags, control.options.lookupFlags);
    EXPECT_EQ(back->options.progressEvents, control.options.progressEvents);
    EXPECT_EQ(back->userHandle, control.userHandle);
    EXPECT_EQ(back->userPassword, control.userPassword);
    // A text that is not UTF-16 is not written.
    control.userHandle = std::u16string(1, static_cast<char16_t>(0xD800));
    EXPECT_FALSE(cddb_standin::ControlStoreText(control));
}

// A file the stand-in did not write whole is a fresh installation, for the start that reads it.
TEST_F(ControlStoreTest, AMissingOrDamagedFileGivesAFreshInstallation)
{
    const std::string good = "orvella-cddb-control 1\ntimeoutMs=45000\nuserHandle=1122334455\n";
    const struct {
        const char* what;
        std::string bytes;
        bool kept;  // else a fresh installation
    } table[] = {
        {"the stand-in's own", good, true},
        {"without keys (fresh values)", "orvella-cddb-control 1\n", false},
        {"empty", "", false},
        {"cut short", good.substr(0, good.size() - 4), false},
        {"another header", "orvella-cddb-control 2\ntimeoutMs=45000\n", false},
        {"binary", std::string("\0\xFF\x01\n", 4), false},
        {"an unknown key", good + "colour=blue\n", false},
        {"a line without a value", good + "timeoutMs\n", false},
        {"a number with letters", "orvella-cddb-control 1\ntimeoutMs=45s\n", false},
        {"an empty number", "orvella-cddb-control 1\ntimeoutMs=\n", false},
        {"a number too large", "orvella-cddb-control 1\ntimeoutMs=2147483648\n", false},
        {"a bare control byte", "orvella-cddb-control 1\nuserHandle=a\rb\n", false},
        {"a cut escape", "orvella-cddb-control 1\nuserHandle=ab%2\n", false},
        {"an escape of a plain byte", "orvella-cddb-control 1\nuserHandle=%41\n", false},
        {"a text not in UTF-8", "orvella-cddb-control 1\nuserHandle=\x83\x5C\n", false},
        {"too long", good + std::string(70000, '#'), false},
    };
    const std::string path = DatabaseFolder() + ".control";
    for (const auto& row : table) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << row.bytes;
        cddb_standin::Install(DatabaseFolder());
        EXPECT_EQ(State().options.timeoutMs, row.kept ? 45000 : 60000) << row.what;
        EXPECT_EQ(State().userHandle, row.kept ? u"1122334455" : u"") << row.what;
        EXPECT_EQ(State().options.localSizeMB, 20) << row.what;
    }
    std::filesystem::remove(path);
    cddb_standin::Install(DatabaseFolder());
    EXPECT_EQ(State().options.timeoutMs, 60000);
    EXPECT_EQ(State().userHandle, u"");
}

// Options the control cannot keep are refused, and the ones it had stay, in memory and in the file.
TEST_F(ControlStoreTest, AStoreThatCannotBeWrittenFailsAndKeepsTheOldOptions)
{
    ASSERT_TRUE(CCDDBClient().SetProxySettings(0, 45, "", 0, 30));
    const std::string path = DatabaseFolder() + ".control";
    const std::string before = ReadText(path);
    ASSERT_FALSE(before.empty());
    // A folder in the file's place cannot be replaced by the new file.
    std::filesystem::rename(path, temp_.File("kept"));
    std::filesystem::create_directory(path);
    EXPECT_FALSE(CCDDBClient().SetProxySettings(0, 90, "", 0, 50));
    EXPECT_EQ(State().options.timeoutMs, 45000);
    EXPECT_EQ(State().options.localSizeMB, 30);
    std::filesystem::remove(path);
    std::filesystem::rename(temp_.File("kept"), path);
    EXPECT_EQ(ReadText(path), before);
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
        EXPECT_NE(entry.path().extension(), ".new") << "a temporary file was left: " << entry.path();
}

}  // namespace
}  // namespace cddb_test
