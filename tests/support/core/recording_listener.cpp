/*
 * Copies each event's record while it is being delivered, so tests can read it later.
 * EventRecordSize gives OnEvent the byte count from the id alone, which means a record must be at
 * least as large as its id's type. The copy is stored first, then the name is logged, and the hook
 * runs last.
 */
#include "tests/support/core/recording_listener.h"

#include <algorithm>

#include "event_manager_events.h"

namespace test_support {

size_t EventRecordSize(int32_t id)
{
    switch (id) {
    case kEventPageRedraw: return sizeof(RECT);
    case kEventPosition:
    case kEventBytesWritten: return sizeof(EventPositionRecord);
    case kEventProgress: return sizeof(EventProgressRecord);
    case kEventTrackChanged: return sizeof(EventTrackChangedRecord);
    case kEventError: return sizeof(AspErrorEvent);
    case kEventPageGoto: return sizeof(EventGotoPageRecord);
    case kEventPagePlay: return sizeof(EventPlayRecord);
    case kEventJobFinished: return sizeof(EventFinishedRecord);
    case kEventTrackAdded: return sizeof(TrackAddedEvent);
    case kEventStreamAdded: return sizeof(StreamAddedEvent);
    case kEventCardArrived:
    case kEventCardRemoved:
    case kEventCardChanged: return sizeof(DeviceEventRecord);
    case kEventOutputBlockPlayed: return sizeof(EventOutputBlockRecord);
    // Ids not listed above are taken to carry an EventText; a smaller record would be read past
    // its end.
    default: return sizeof(EventText);
    }
}

HRESULT RecordingListener::OnEvent(int32_t id, void* record)
{
    HeardEvent event{id, record != nullptr, {}};
    if (record != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(record);
        event.record.assign(bytes, bytes + EventRecordSize(id));
    }
    heard.push_back(std::move(event));
    if (callLog != nullptr)
        callLog->push_back(name);
    // Events fired from inside the hook land in heard after this one, and may move the vector's
    // elements.
    if (hook)
        hook(id);
    return S_OK;
}

std::vector<int32_t> RecordingListener::Ids() const
{
    std::vector<int32_t> ids;
    std::transform(heard.begin(), heard.end(), std::back_inserter(ids), [](const HeardEvent& e) { return e.id; });
    return ids;
}

}  // namespace test_support
