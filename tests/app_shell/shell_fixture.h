// The user's folders of a test: registry, data and runtime folders in a temporary folder of their own,
// and the program's profile key set as start-up sets it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/manager_service.h"
#include "platform/ipc/window_bridge.h"
#include "platform/registry/profile.h"
#include "platform/registry/unique_key.h"
#include "platform/service/service.h"
#include "tests/support/manager_service_stop.h"
#include "tests/support/temp_folder.h"

namespace shell_test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp_.path().empty());
        platform::registry::SetStorageFolder(temp_.File("registry"));
        setenv("XDG_DATA_HOME", temp_.File("data").c_str(), 1);
        setenv("HOME", temp_.File("home").c_str(), 1);
        std::filesystem::create_directories(temp_.File("run"));
        std::filesystem::permissions(temp_.File("run"), std::filesystem::perms::owner_all);
        platform::ipc::SetRuntimeFolder(temp_.File("run"));
        platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    }
    void TearDown() override { platform::profile::SetRegistryKey(nullptr, nullptr); }

    // Drops what the process keeps of the registry, as a new run of the program would start.
    void RestartStore()
    {
        platform::registry::SetStorageFolder(temp_.File("elsewhere"));
        DWORD size = 0;
        RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size);
        RegQueryValueExA(HKEY_LOCAL_MACHINE, "x", nullptr, nullptr, nullptr, &size);
        platform::registry::SetStorageFolder(temp_.File("registry"));
    }

    test_support::TempFolder temp_{"orvella-shell"};
};

using Key = platform::registry::UniqueKey;

inline LONG CreateKey(HKEY root, const std::string& path, Key& key)
{
    return RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                           nullptr);
}

inline LONG SetValue(HKEY root, const std::string& path, const char* name, DWORD type, const std::vector<BYTE>& data)
{
    Key key;
    LONG result = CreateKey(root, path, key);
    if (result == ERROR_SUCCESS)
        result = RegSetValueExA(key.get(), name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    return result;
}

inline LONG SetText(HKEY root, const std::string& path, const char* name, const std::string& text)
{
    return SetValue(root, path, name, REG_SZ, std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1));
}

// Stops the program's manager service when it runs (a test that started it leaves no process behind).
inline void StopManagerService()
{
    test_support::StopManagerService();
}

// A value's text, "<missing>" when it cannot be read.
inline std::string Text(HKEY root, const std::string& path, const char* name = nullptr)
{
    Key key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return "<missing>";
    char buffer[2048] = {};
    DWORD size = sizeof buffer - 1;
    if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return "<missing>";
    return std::string(buffer);
}

}  // namespace shell_test
