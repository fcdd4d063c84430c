// The event sink of the stream harnesses: it remembers the notices that end a run and answers the
// players' package look-ups from one package file it was given.
#pragma once

#include <cstring>
#include <string>

#include "asp_operation.h"
#include "core/util/bstr_text.h"
#include "event_manager_events.h"
#include "package_registry.h"
#include "tests/support/core/unimplemented_content.h"

namespace asp_harness {

// One package, one block: enough for a player to resolve its pack reference.
class SinglePackageRegistry final : public CZovObject<IPackageRegistry> {
public:
    std::string path;
    uint8_t packageId[32] = {};
    uint8_t blockId[32] = {};
    uint32_t offset = 0;
    uint32_t size = 0;

    HRESULT FindPackage(const uint8_t* id, uint32_t length, BSTR* out, PackageSourceHandle* source) override
    {
        const bool same = length == 32 && std::memcmp(id, packageId, 32) == 0;
        *out = zov::NarrowToBstr(same ? path : "");
        if (same && source)
            *source = 0;
        return same ? S_OK : E_FAIL;
    }
    HRESULT AddPackage(const uint8_t*, uint32_t, const char*, PackageSourceHandle) override { return S_OK; }
    HRESULT FindEntry(const uint8_t* package, uint32_t, const uint8_t* block, uint32_t, uint32_t* o,
                      uint32_t* s) override
    {
        const bool same = std::memcmp(package, packageId, 32) == 0 && std::memcmp(block, blockId, 32) == 0;
        *o = same ? offset : 0;
        *s = same ? size : 0;
        return same ? S_OK : E_FAIL;
    }
    HRESULT AddEntry(const uint8_t*, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    HRESULT FindEntryText(const uint8_t*, uint32_t, const uint8_t*, uint32_t, BSTR* text) override
    {
        *text = zov::EmptyBstr();
        return E_FAIL;
    }
    HRESULT AddEntryText(const uint8_t*, uint32_t, const uint8_t*, uint32_t, const char*) override { return S_OK; }
};

class HarnessSink final : public test_support::UnimplementedEventManager {
public:
    HRESULT OnNotify(int32_t type, intptr_t index, int32_t value, int32_t) override
    {
        if (type == kNoticeFinished || (type == kNoticePlayState && (index == 2 || index == 3))) {
            finished = true;
            abnormal = (type == kNoticeFinished && index == 2) || (type == kNoticePlayState && index == 3);
        }
        if (type == kNoticeProgress)
            progress = value;
        return S_OK;
    }
    HRESULT FireEvent(int32_t id, void* record) override
    {
        if (id == kEventError) {
            const auto* error = static_cast<AspErrorEvent*>(record);
            std::fprintf(stderr, "stream error %d (%d)\n", error->code, error->detail);
            errors++;
        }
        return S_OK;
    }
    HRESULT NotifyOperation(IAspOperation*) override { return S_OK; }
    HRESULT SetPlayState(int32_t) override { return S_OK; }
    HRESULT GetCurrentIndex(int32_t* out) override
    {
        *out = 0;
        return S_OK;
    }
    HRESULT GetLibrary(IContentLibrary** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT GetPackageRegistry(IPackageRegistry** out) override
    {
        *out = &registry;
        return S_OK;
    }
    HRESULT GetCurrentTitle(ITitle** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT GetSlideshowInterval(int32_t* out) override
    {
        *out = 0;
        return S_OK;
    }

    SinglePackageRegistry registry;
    bool finished = false;
    bool abnormal = false;
    int errors = 0;
    int32_t progress = 0;
};

}  // namespace asp_harness
