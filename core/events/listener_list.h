// The event manager's listeners, in the order added, each under a cookie that is never reused.
// Listeners may add and remove listeners (themselves included) while an event is being dispatched:
// one removed during a dispatch is not called after its removal, none is called twice for one event,
// and one added during a dispatch first hears the next event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IEventListener;

namespace zov {

class ListenerList {
public:
    // The listener's new cookie (1, 2, 3 ...).
    int32_t Add(IEventListener* listener);
    // Removes the first entry with the cookie; an unknown cookie changes nothing.
    void Remove(int32_t cookie);
    void Dispatch(int32_t id, void* record);
    size_t size() const;

private:
    struct Entry {
        IEventListener* listener;
        int32_t cookie;
        bool removed;
    };

    void Compact();

    std::vector<Entry> entries_;
    int32_t lastCookie_ = 0;
    int dispatchDepth_ = 0;
};

}  // namespace zov
