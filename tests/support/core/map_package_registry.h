// A package registry kept in maps, and an event manager that hands it out: what picture and page
// tests need to resolve pack references without the core's event manager.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "core/util/bstr_text.h"
#include "package_registry.h"
#include "tests/support/core/unimplemented_content.h"

namespace test_support {

// Each Add call replaces an earlier entry with the same key, and the three maps are independent:
// adding an entry does not require its package.
class MapPackageRegistry : public CZovObject<IPackageRegistry> {
public:
    using Id = std::string;  // the 32 id bytes

    static Id Key(const uint8_t* id, uint32_t length)
    {
        // Short ids are padded with zero bytes and long ones cut, so a 2-byte id equals the same
        // two bytes followed by 30 zeros, and a 40-byte id loses its last 8.
        std::string key(32, '\0');
        for (uint32_t i = 0; i < length && i < 32; ++i)
            key[i] = static_cast<char>(id[i]);
        return key;
    }

    // The path is written on a miss too, as an empty string, so the caller has a string to free
    // either way. The source may be null and is left alone on a miss.
    HRESULT FindPackage(const uint8_t* id, uint32_t length, BSTR* path, PackageSourceHandle* source) override
    {
        const auto found = packages.find(Key(id, length));
        if (found == packages.end()) {
            *path = SysAllocString(u"");
            return E_FAIL;
        }
        *path = zov::NarrowToBstr(found->second.first);
        if (source != nullptr)
            *source = found->second.second;
        return S_OK;
    }
    HRESULT AddPackage(const uint8_t* id, uint32_t length, const char* path, PackageSourceHandle source) override
    {
        packages[Key(id, length)] = {path, source};
        return S_OK;
    }
    HRESULT FindEntry(const uint8_t* p, uint32_t pl, const uint8_t* b, uint32_t bl, uint32_t* offset,
                      uint32_t* size) override
    {
        // Both halves are exactly 32 bytes, so the 64-byte key cannot mix up where one id ends and
        // the next begins.
        const auto found = entries.find(Key(p, pl) + Key(b, bl));
        *offset = found == entries.end() ? 0 : found->second.first;
        *size = found == entries.end() ? 0 : found->second.second;
        return found == entries.end() ? E_FAIL : S_OK;
    }
    HRESULT AddEntry(const uint8_t* p, uint32_t pl, const uint8_t* b, uint32_t bl, uint32_t offset,
                     uint32_t size) override
    {
        entries[Key(p, pl) + Key(b, bl)] = {offset, size};
        return S_OK;
    }
    HRESULT FindEntryText(const uint8_t* p, uint32_t pl, const uint8_t* b, uint32_t bl, BSTR* text) override
    {
        const auto found = texts.find(Key(p, pl) + Key(b, bl));
        if (found == texts.end()) {
            *text = SysAllocString(u"");
            return E_FAIL;
        }
        *text = zov::NarrowToBstr(found->second);
        return S_OK;
    }
    HRESULT AddEntryText(const uint8_t* p, uint32_t pl, const uint8_t* b, uint32_t bl, const char* text) override
    {
        // Stored as a std::string, so the text must not be null.
        texts[Key(p, pl) + Key(b, bl)] = text;
        return S_OK;
    }

    std::map<Id, std::pair<std::string, PackageSourceHandle>> packages;
    std::map<std::string, std::pair<uint32_t, uint32_t>> entries;
    std::map<std::string, std::string> texts;
};

// Hands out its registry; everything else answers E_NOTIMPL.
class RegistryEventManager : public UnimplementedEventManager {
public:
    // The registry is a member and lives as long as the manager; this extra reference keeps
    // balanced AddRef and Release calls from bringing its count to zero.
    RegistryEventManager() { registry.AddRef(); }
    HRESULT GetPackageRegistry(IPackageRegistry** out) override
    {
        *out = &registry;
        // No reference is added here, so a caller that releases the pointer uses up the
        // constructor's one.
        return S_OK;
    }
    MapPackageRegistry registry;
};

}  // namespace test_support
