// An open registry key that closes itself, for code that opens keys on its way through a tree.
#pragma once

#include <utility>

#include "platform/registry/registry.h"

namespace platform::registry {

class UniqueKey {
public:
    UniqueKey() = default;
    ~UniqueKey() { Reset(); }
    UniqueKey(const UniqueKey&) = delete;
    UniqueKey& operator=(const UniqueKey&) = delete;
    UniqueKey(UniqueKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    UniqueKey& operator=(UniqueKey&& other) noexcept
    {
        if (this != &other) {
            Reset();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }

    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }
    // For the Reg* calls that hand out a key: closes the one held first.
    HKEY* out()
    {
        Reset();
        return &key_;
    }
    void Reset()
    {
        if (key_ != nullptr)
            RegCloseKey(std::exchange(key_, nullptr));
    }

    LONG Open(HKEY parent, const char* path, REGSAM access)
    {
        const LONG result = RegOpenKeyExA(parent, path, 0, access, out());
        if (result != ERROR_SUCCESS)
            key_ = nullptr;
        return result;
    }
    LONG Create(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr,
                char* keyClass = nullptr)
    {
        const LONG result =
            RegCreateKeyExA(parent, path, 0, keyClass, REG_OPTION_NON_VOLATILE, access, nullptr, out(), disposition);
        if (result != ERROR_SUCCESS)
            key_ = nullptr;
        return result;
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace platform::registry
