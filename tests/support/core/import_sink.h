// The event manager as far as the content library and the rip and conversion operations use it during
// an import: it hands the operations the library, and keeps every notice with the thread it arrived on
// and every error code.
#pragma once

#include <vector>

#include "asp_operation.h"
#include "event_manager_events.h"
#include "tests/support/core/unimplemented_content.h"

namespace test_support {

class ImportSink final : public UnimplementedEventManager {
public:
    struct Notice {
        int32_t type;
        intptr_t index;
        int32_t value;
        DWORD thread;
    };
    HRESULT SetLibrary(IContentLibrary* library) override
    {
        library_ = library;
        return S_OK;
    }
    HRESULT GetLibrary(IContentLibrary** out) override
    {
        *out = library_;
        return library_ != nullptr ? S_OK : E_FAIL;
    }
    HRESULT GetPlayState(int32_t* out) override
    {
        *out = 0;
        return S_OK;
    }
    HRESULT OnNotify(int32_t type, intptr_t index, int32_t value, int32_t) override
    {
        notices.push_back({type, index, value, GetCurrentThreadId()});
        return S_OK;
    }
    HRESULT FireEvent(int32_t id, void* record) override
    {
        if (id == kEventError)
            errors.push_back(static_cast<AspErrorEvent*>(record)->code);
        return S_OK;
    }
    HRESULT NotifyOperation(IAspOperation*) override { return S_OK; }
    HRESULT SetPlayState(int32_t) override { return S_OK; }
    HRESULT GetCurrentIndex(int32_t* out) override
    {
        *out = 0;
        return S_OK;
    }

    // The operation's end notice arrived, or an error.
    bool Finished() const { return Count(kNoticeFinished) > 0 || !errors.empty(); }
    bool EndedNormally() const
    {
        for (const Notice& n : notices) {
            if (n.type == kNoticeFinished)
                return n.index == 3 && errors.empty();
        }
        return false;
    }
    int Count(int32_t type) const
    {
        int count = 0;
        for (const Notice& n : notices)
            count += n.type == type ? 1 : 0;
        return count;
    }

    std::vector<Notice> notices;
    std::vector<int32_t> errors;

private:
    IContentLibrary* library_ = nullptr;
};

}  // namespace test_support
