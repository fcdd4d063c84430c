// An event listener that keeps a copy of every event it hears, in order, and can run a hook inside
// OnEvent (to add or remove listeners, or fire again, during a dispatch).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "event_manager.h"

namespace test_support {

struct HeardEvent {
    int32_t id;
    bool hasRecord;
    std::vector<uint8_t> record;  // a copy of the record's bytes, as long as the id's record

    template <class Record>
    Record As() const
    {
        Record r{};
        std::memcpy(&r, record.data(), std::min(sizeof r, record.size()));
        return r;
    }
    std::string Text() const { return hasRecord ? std::string(reinterpret_cast<const char*>(record.data())) : ""; }
};

// The size of the record an event id carries.
size_t EventRecordSize(int32_t id);

class RecordingListener : public IEventListener {
public:
    explicit RecordingListener(std::string name = {}) : name(std::move(name)) {}
    virtual ~RecordingListener() = default;

    HRESULT OnEvent(int32_t id, void* record) override;

    std::vector<int32_t> Ids() const;

    std::string name;
    std::vector<HeardEvent> heard;
    std::function<void(int32_t id)> hook;  // runs after the event was recorded
    // Shared by several listeners to see the order in which they were called.
    std::vector<std::string>* callLog = nullptr;
};

}  // namespace test_support
