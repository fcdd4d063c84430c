// The client over the stand-in control: creating the control and the UseCDDB transitions, the proxy and
// its clamps, the options it stores, the user registration, clearing the local database, the COM error box
// and the counted holder.
#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb/cddb_client_ref.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/shell/module_path.h"
#include "app/shell/profile_settings.h"
#include "tests/cd_cddb/cddb_fixture.h"

namespace cddb_test {
namespace {

using cddb_standin::State;

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class CddbClientTest : public CddbTest {};

// UseCDDB as found, whether the control can be created, and what an action and then the start-up retry
// leave behind.
TEST_F(CddbClientTest, UseCddbTransitionsAndTheRetryAtStartUp)
{
    const struct {
        int before;
        bool present;
        bool initialized;
        int after;
        std::vector<int> messages;
    } table[] = {
        {1, true, true, 1, {}},
        {0, true, true, 0, {}},
        {1, false, false, 9, {58909}},
        {0, false, false, 8, {58909}},
        {9, true, false, 9, {}},  // refused at once while the control is marked missing
        {8, true, false, 8, {}},
        {9, false, false, 9, {}},
        {5, false, false, 5, {58909}},  // other values stay
    };
    for (const auto& row : table) {
        SetUseCddb(row.before);
        ui_.messages.clear();
        if (!row.present)
            cddb_standin::Remove();
        {
            CCDDBClient client;
            EXPECT_EQ(client.Initialize(), row.initialized) << row.before;
        }
        EXPECT_EQ(UseCddb(), row.after) << row.before;
        EXPECT_EQ(ui_.Ids(), row.messages) << row.before;
        cddb_standin::Install(DatabaseFolder());
    }

    SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "DefaultUserHandle", "9876543210");
    // At start the client tries once more: found, 9 becomes 1 and 8 becomes 0; still missing, the value stays
    // and the creation message shows once.
    const struct {
        int before;
        bool present;
        int after;
        size_t messages;
    } retries[] = {{9, true, 1, 0}, {8, true, 0, 0}, {9, false, 9, 1}, {8, false, 8, 1}};
    for (const auto& row : retries) {
        SetUseCddb(row.before);
        ui_.messages.clear();
        if (!row.present)
            cddb_standin::Remove();
        CCDDBClient().InitializeOptions();
        EXPECT_EQ(UseCddb(), row.after) << row.before << " " << row.present;
        EXPECT_EQ(ui_.messages.size(), row.messages) << row.before << " " << row.present;
        cddb_standin::Install(DatabaseFolder());
    }
}

TEST_F(CddbClientTest, CreationIdentifiesTheInstallationAndOptionsAreStored)
{
    SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "ClientId", "1234567");
    SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "ClientKey", "0123456789ABCDEF0123456789ABCDEF");
    SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "Registration", "abcdefghi");
    CCDDBClient client;
    ASSERT_TRUE(client.Initialize());
    EXPECT_EQ(State().clientId, u"1234567");
    EXPECT_EQ(State().clientKey, u"0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(State().version, u"2.0");
    EXPECT_EQ(State().registration, u"abcdefghi");

    ASSERT_TRUE(client.ApplyOptions(cddb::kUseProxyNo));
    const std::string folder = shell::ModuleFolder();
    EXPECT_EQ(State().options.localFolder, std::u16string(folder.begin(), folder.end()));
    EXPECT_EQ(State().options.lookupFlags, 0x7000);
    EXPECT_EQ(State().options.progressEvents, 0);
    EXPECT_EQ(State().options.languageId, u"44");  // the system's code page is 932
    EXPECT_EQ(State().options.proxyServer, u"");

    // The language goes to the control once per process.
    State().options.languageId = u"9";
    CCDDBClient another;
    ASSERT_TRUE(another.Initialize());
    ASSERT_TRUE(another.ApplyOptions(cddb::kUseProxyNo));
    EXPECT_EQ(State().options.languageId, u"9");

    // A refused store fails the operation.
    State().faults["SetOptions"] = {E_FAIL, u""};
    EXPECT_FALSE(client.ApplyOptions(cddb::kUseProxyNo));
}

TEST_F(CddbClientTest, SystemProxyFromTheRegistryOrTheEnvironment)
{
    const struct {
        const char* registry;
        const char* environment;
        int found;
        std::string server;
        int port;
    } table[] = {
        {"cache:8080", nullptr, 1, "cache", 8080},
        {"plainhost", nullptr, 1, "plainhost", 0},
        {nullptr, "http://user:secret@proxy.example:3128/", 1, "proxy.example", 3128},
        {nullptr, "gate:81", 1, "gate", 81},
        {nullptr, nullptr, 0, "unchanged", 7},
    };
    for (const auto& row : table) {
        SetUserText(kInternetSettings, "ProxyServer", row.registry != nullptr ? row.registry : "");
        if (row.environment != nullptr)
            setenv("http_proxy", row.environment, 1);
        else
            unsetenv("http_proxy");
        int found = 0;
        std::string server = "unchanged";
        int port = 7;
        CCDDBClient().ReadSystemProxy(&found, &server, &port);
        EXPECT_EQ(found, row.found) << row.server;
        EXPECT_EQ(server, row.server);
        EXPECT_EQ(port, row.port) << row.server;
    }
    unsetenv("http_proxy");
}

// What the settings dialog is shown: the control's time-out and size clamped, the undecided proxy resolved
// once, and the proxy kept in the profile while it is switched off.
TEST_F(CddbClientTest, ProxySettingsShownWithTheirClamps)
{
    const struct {
        int useProxy;
        LONG timeoutMs;
        LONG sizeMB;
        const char* systemProxy;
        const char* kept;
        int shownUse;
        int shownSeconds;
        int shownSize;
        std::string server;
        int port;
        int storedUse;
    } table[] = {
        {0, 500000, 50, "", "", 0, 30, 50, "", 0, 0},
        {1, 5000, 150, "", "", 1, 10, 10, "", 0, 1},
        {1, 360000, 5, "", "", 1, 360, 10, "", 0, 1},
        {0, 10000, 100, "", "ab:12", 0, 10, 100, "", 0, 0},
        {0, 20000, 20, "", "proxy.lan:8080", 0, 20, 20, "proxy.lan", 8080, 0},
        {0, 20000, 20, "", "nocolonhost", 0, 20, 20, "nocolonhost", 0, 0},
        {9, 200000, 50, "", "", 0, 30, 10, "", 0, 0},
        {9, 200000, 50, "cache:8080", "", 1, 30, 10, "cache", 8080, 1},
    };
    for (const auto& row : table) {
        settings::WriteInt(settings::kUseProxy, row.useProxy);
        settings::WriteText(settings::kProxy, row.kept);
        SetUserText(kInternetSettings, "ProxyServer", row.systemProxy);
        State().options.timeoutMs = row.timeoutMs;
        State().options.localSizeMB = row.sizeMB;
        State().options.proxyServer.clear();
        State().options.proxyPort = 0;
        int use = -1, seconds = -1, port = -1, size = -1;
        std::string server = "x";
        ASSERT_TRUE(CCDDBClient().GetProxySettings(&use, &seconds, &server, &port, &size));
        const std::string name = std::to_string(row.useProxy) + "/" + std::to_string(row.timeoutMs);
        EXPECT_EQ(use, row.shownUse) << name;
        EXPECT_EQ(seconds, row.shownSeconds) << name;
        EXPECT_EQ(size, row.shownSize) << name;
        EXPECT_EQ(server, row.server) << name;
        EXPECT_EQ(port, row.port) << name;
        EXPECT_EQ(settings::ReadInt(settings::kUseProxy, -1), row.storedUse) << name;
    }
    // The resolved system proxy went to the control with the size and time-out it had (already in range).
    EXPECT_EQ(State().options.proxyServer, u"cache");
    EXPECT_EQ(State().options.proxyPort, 8080);
    EXPECT_EQ(State().options.timeoutMs, 200000);
    EXPECT_EQ(State().options.localSizeMB, 50);
}

TEST_F(CddbClientTest, StoringTheProxySettings)
{
    // Switched off: the server is kept in the profile, the control gets none.
    ASSERT_TRUE(CCDDBClient().SetProxySettings(0, 45, "proxy.lan", 8080, 30));
    EXPECT_EQ(settings::ReadText(settings::kProxy), "proxy.lan:8080");
    EXPECT_EQ(settings::ReadInt(settings::kUseProxy, -1), 0);
    EXPECT_EQ(State().options.proxyServer, u"");
    EXPECT_EQ(State().options.proxyPort, 0);
    EXPECT_EQ(State().options.timeoutMs, 45000);
    EXPECT_EQ(State().options.localSizeMB, 30);
    // Shown again: unchecked, with the kept server and port.
    int use = -1, seconds = 0, port = 0, size = 0;
    std::string server;
    ASSERT_TRUE(CCDDBClient().GetProxySettings(&use, &seconds, &server, &port, &size));
    EXPECT_EQ(use, 0);
    EXPECT_EQ(server, "proxy.lan");
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(seconds, 45);

    ASSERT_TRUE(CCDDBClient().SetProxySettings(1, 60, "gate", 81, 40));
    EXPECT_EQ(State().options.proxyServer, u"gate");
    EXPECT_EQ(State().options.proxyPort, 81);
    EXPECT_EQ(settings::ReadInt(settings::kUseProxy, -1), 1);

    State().faults["SetOptions"] = {E_FAIL, u""};
    EXPECT_FALSE(CCDDBClient().SetProxySettings(1, 60, "gate", 81, 40));
    cddb_standin::Remove();
    EXPECT_FALSE(CCDDBClient().SetProxySettings(1, 60, "gate", 81, 40));
}

TEST_F(CddbClientTest, UserRegistration)
{
    SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "DefaultUserHandle", "9876543210");
    const struct {
        const char* setting;
        std::u16string handle;
        std::u16string password;
    } table[] = {
        {"", u"9876543210", u"98765"},
        {"1122334455", u"1122334455", u"11223"},
        {"12345678901", u"9876543210", u"98765"},  // longer than ten characters
        {"\x83\x5C\x83\x5C", u"\u30BD\u30BD", u"\u30BD\u30BD"},
    };
    for (const auto& row : table) {
        State().Reset();
        settings::WriteText(settings::kCddbUserHandle, row.setting);
        CCDDBClient client;
        ASSERT_TRUE(client.Initialize());
        EXPECT_TRUE(client.RegisterUser()) << row.setting;
        EXPECT_EQ(State().userHandle, row.handle) << row.setting;
        EXPECT_EQ(State().userPassword, row.password) << row.setting;
    }
    // Registered already: nothing more is asked of the control.
    State().userHandle = u"someone";
    CCDDBClient client;
    ASSERT_TRUE(client.Initialize());
    EXPECT_TRUE(client.RegisterUser());
    EXPECT_EQ(State().userHandle, u"someone");

    // A refused registration shows the control's error.
    State().Reset();
    State().faults["RegisterUser"] = {static_cast<HRESULT>(0x82FA0050u), u"Handle refused"};
    EXPECT_FALSE(client.RegisterUser());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "COM Error (82fa0050): Handle refused");
    EXPECT_EQ(ui_.messages[0].captionId, 58762);
}

TEST_F(CddbClientTest, ComErrorMessages)
{
    const struct {
        HRESULT code;
        std::u16string description;
        int textId;
        std::string text;
    } table[] = {
        {static_cast<HRESULT>(0x82FA0008u), u"x", 58903, ""},
        {static_cast<HRESULT>(0x82FA000Au), u"x", 58903, ""},
        {static_cast<HRESULT>(0x82FA0024u), u"x", 58911, ""},
        {static_cast<HRESULT>(0x82FA000Bu), u"Server gone", 0, "COM Error (82fa000b): Server gone"},
        {E_FAIL, u"", -1, ""},  // no error information: nothing is shown
    };
    for (const auto& row : table) {
        ui_.messages.clear();
        if (!row.description.empty()) {
            IErrorInfo* info = platform::ole::NewErrorInfo(row.description, u"test");
            SetErrorInfo(0, info);
            info->Release();
        }
        CCDDBClient().ShowComError(row.code);
        if (row.textId < 0) {
            EXPECT_TRUE(ui_.messages.empty());
            continue;
        }
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].textId, row.textId);
        EXPECT_EQ(ui_.messages[0].text, row.text);
        EXPECT_EQ(ui_.messages[0].owner, cddb::MessageOwner::kActiveWindow);
    }
    // Error information without a description words the code itself.
    IErrorInfo* info = platform::ole::NewErrorInfo(u"", u"test");
    SetErrorInfo(0, info);
    info->Release();
    ui_.messages.clear();
    CCDDBClient().ShowComError(static_cast<HRESULT>(0x82FA0077u));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "COM Error (82fa0077): Unknown error 0x82FA0077");
}

TEST_F(CddbClientTest, ClearingTheLocalDatabase)
{
    SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "DefaultUserHandle", "9876543210");
    State().lookedUp.insert(42);
    ASSERT_TRUE(CCDDBClient().ClearLocalDatabase());
    EXPECT_EQ(State().clearedParts, (std::vector<LONG>{16, 32}));
    EXPECT_TRUE(State().lookedUp.empty());
    State().faults["ClearLocalDatabase"] = {E_FAIL, u""};
    EXPECT_FALSE(CCDDBClient().ClearLocalDatabase());
    SetUseCddb(9);
    EXPECT_FALSE(CCDDBClient().ClearLocalDatabase());
}

TEST_F(CddbClientTest, HolderSharesOneClientAndTheLastDeletesIt)
{
    {
        CCDDBClientRef first;
        ASSERT_NE(first.GetClient(), nullptr);
        ASSERT_TRUE(first.GetClient()->Initialize());
        EXPECT_EQ(State().liveControls, 1);
        {
            CCDDBClientRef second(first);
            EXPECT_EQ(second.GetClient(), first.GetClient());
            EXPECT_EQ(first.ShareCount(), 2);
            CCDDBClientRef third(new CCDDBClient);
            third = second;
            EXPECT_EQ(first.ShareCount(), 3);
        }
        EXPECT_EQ(first.ShareCount(), 1);
        EXPECT_EQ(State().liveControls, 1);
    }
    EXPECT_EQ(State().liveControls, 0);

    CCDDBClientRef holder;
    holder.GetClient()->Initialize();
    holder.DeleteClient();
    EXPECT_EQ(holder.GetClient(), nullptr);
    EXPECT_EQ(State().liveControls, 0);
}

}  // namespace
}  // namespace cddb_test

namespace cddb_test {
namespace {

// The configuration switch of the installation: with the control absent the client meets the missing
// control, as on a machine without it.
TEST_F(CddbClientTest, ConfigurationSwitchMakesTheControlAbsent)
{
    cddb_standin::Remove();
    setenv("ORVELLA_CDDB_CONTROL", "absent", 1);
    EXPECT_FALSE(cddb_standin::InstallFromEnvironment());
    EXPECT_FALSE(cddb_standin::Installed());
    SetUseCddb(1);
    EXPECT_FALSE(CCDDBClient().Initialize());
    EXPECT_EQ(UseCddb(), 9);
    EXPECT_EQ(ui_.Ids(), std::vector<int>{58909});

    unsetenv("ORVELLA_CDDB_CONTROL");
    setenv("ORVELLA_CDDB_DATABASE", DatabaseFolder().c_str(), 1);
    EXPECT_TRUE(cddb_standin::InstallFromEnvironment());
    unsetenv("ORVELLA_CDDB_DATABASE");
    EXPECT_EQ(cddb_standin::State().databaseFolder, DatabaseFolder());
    CCDDBClient().InitializeOptions();
    EXPECT_EQ(UseCddb(), 1);
}

}  // namespace
}  // namespace cddb_test
