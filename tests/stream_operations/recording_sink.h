// An event manager that records what the stream operations tell it: notices, fired events, the
// registered operation and play states, in order.
#pragma once

#include <string>
#include <vector>

#include "event_manager_events.h"
#include "tests/support/core/map_package_registry.h"
#include "tests/support/core/unimplemented_content.h"

namespace stream_ops_test {

// One OnNotify call. Equality covers all four fields, so an expected notice such as
// {kNoticePlayState, 2, 0, 0} does not match one that differs only in extra.
struct Notice {
    int32_t type;
    intptr_t index;
    int32_t value;
    int32_t extra;
    bool operator==(const Notice&) const = default;
};

class RecordingSink final : public test_support::UnimplementedEventManager {
public:
    // The registry is a member, not a heap object; this reference is the sink's own, held beside
    // whatever its users take and release.
    RecordingSink() { registry.AddRef(); }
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
    HRESULT OnNotify(int32_t type, intptr_t index, int32_t value, int32_t extra) override
    {
        notices.push_back({type, index, value, extra});
        return S_OK;
    }
    HRESULT FireEvent(int32_t id, void* record) override
    {
        // The record's type depends on the id, so it is cast only for the error event. Other
        // events are accepted with S_OK but leave no trace.
        if (id == kEventError)
            errors.push_back(*static_cast<AspErrorEvent*>(record));
        return S_OK;
    }
    HRESULT NotifyOperation(IAspOperation* operation) override
    {
        registered = operation;
        return S_OK;
    }
    HRESULT SetPlayState(int32_t state) override
    {
        playStates.push_back(state);
        return S_OK;
    }
    HRESULT GetCurrentIndex(int32_t* out) override
    {
        *out = currentIndex;
        return S_OK;
    }
    HRESULT GetLibrary(IContentLibrary** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }

    test_support::MapPackageRegistry registry;
    std::vector<Notice> notices;
    std::vector<AspErrorEvent> errors;  // texts are freed by the sender
    std::vector<int32_t> playStates;
    // The last operation announced, held without a reference: it must not be used once that
    // operation is released.
    IAspOperation* registered = nullptr;
    // What GetCurrentIndex reports; a test may set another value.
    int32_t currentIndex = 4;
};

}  // namespace stream_ops_test
