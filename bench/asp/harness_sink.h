// The event sink of the stream harnesses: it remembers the notices that end a run and answers the
// players' package look-ups from the packages it was given.
#pragma once


#include "asp_operation.h"
#include "core/util/bstr_text.h"
#include "event_manager_events.h"
#include "package_registry.h"
#include "tests/support/core/map_package_registry.h"
#include "tests/support/core/unimplemented_content.h"

namespace asp_harness {

class HarnessSink final : public test_support::UnimplementedEventManager {
public:
    HRESULT OnNotify(int32_t type, intptr_t index, int32_t value, int32_t) override
    {
        // Two kinds of notice end a run. A finished notice ends it with any index and is abnormal
        // only for index 2; a play-state notice ends it normally for index 2 and abnormally for
        // index 3.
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
        // An error is counted but does not set finished: the harness loops go on until an ending
        // notice arrives and then look at errors as well as abnormal.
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
    // The registry is a member of the sink, so the pointer is good only as long as the sink lives.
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

    // The sink's own reference keeps balanced AddRef and Release calls by others from bringing the
    // count to zero on an object that is not a separate allocation.
    HarnessSink() { registry.AddRef(); }
    test_support::MapPackageRegistry registry;
    bool finished = false;
    bool abnormal = false;
    int errors = 0;
    int32_t progress = 0;
};

}  // namespace asp_harness
