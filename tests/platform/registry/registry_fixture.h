// A registry in a temporary folder of its own, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

// Each test gets a fresh object and with it a fresh folder, so hives are not carried from one test
// to the next. A derived class that overrides SetUp or TearDown must call the one here as well.
class RegistryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp here, before the storage is pointed at an empty path.
        ASSERT_FALSE(temp_.path().empty());
        folder_ = temp_.path();
        platform::registry::SetStorageFolder(folder_);
    }

    // Drops what the process has cached so that the next call reads the files again.
    void Reopen()
    {
        // The two queries touch both hives while the other folder is set, which replaces what was
        // cached. Their results do not matter, as the value need not exist.
        platform::registry::SetStorageFolder(folder_ + "/elsewhere");
        DWORD size = 0;
        RegQueryValueEx(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size);
        RegQueryValueEx(HKEY_LOCAL_MACHINE, "x", nullptr, nullptr, nullptr, &size);
        platform::registry::SetStorageFolder(folder_);
    }

    test_support::TempFolder temp_{"orvella-registry"};
    std::string folder_;
};

// An open key closed at scope end.
class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : key_(key) {}
    ~Key()
    {
        if (key_)
            RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // For open calls to fill in. A key already held would be overwritten without being closed, so
    // use it on an empty Key, or to write null after closing by hand.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

inline LONG CreateKey(HKEY parent, const char* path, Key& key, REGSAM access = KEY_ALL_ACCESS)
{
    return RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.out(), nullptr);
}

inline LONG SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

inline LONG SetText(HKEY key, const char* name, const std::string& text)
{
    // The size counts the terminator: "abcdef" is stored as 7 bytes.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

inline std::string GetText(HKEY key, const char* name)
{
    char buffer[512] = {};
    // Offering 511 of the 512 zeroed bytes keeps a zero at the end even for text stored without
    // one. Longer text fails the query and reads as "<missing>".
    DWORD size = sizeof buffer - 1, type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
        return "<missing>";
    return type == REG_SZ ? std::string(buffer) : "<not text>";
}

// The fallback covers a missing value and a value of another type alike.
inline DWORD GetDword(HKEY key, const char* name, DWORD fallback = 0xDEADBEEF)
{
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}
