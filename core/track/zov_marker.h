// CZovMarker: a named point of a track (core factory export 4), a time and the matching address in the
// track's audio, handed on together when the track plays between markers.
#pragma once

#include "content_model.h"
#include "core/model/compact_text.h"

namespace zov {

class CZovMarker final : public CZovObject<IMarker> {
public:
    CZovMarker() = default;

    HRESULT Init(ITrack* owner, const char* name, int32_t time, int32_t address) override;
    HRESULT GetName(BSTR* out) override;
    HRESULT GetTime(int32_t* out) override;
    HRESULT GetAddress(int32_t* out) override;

private:
    ~CZovMarker() override = default;

    [[maybe_unused]] ITrack* owner_ = nullptr;  // no reference; kept, never handed out
    CompactText name_;
    int32_t time_ = 0;  // milliseconds
    int32_t address_ = 0;
};

}  // namespace zov
