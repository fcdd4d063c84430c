#include "core/events/listener_list.h"

#include <algorithm>

#include "event_manager.h"

namespace zov {

int32_t ListenerList::Add(IEventListener* listener)
{
    entries_.push_back(Entry{listener, ++lastCookie_, false});
    return lastCookie_;
}

void ListenerList::Remove(int32_t cookie)
{
    for (Entry& entry : entries_) {
        if (entry.cookie == cookie && !entry.removed) {
            // While a dispatch walks the list by index, entries are only marked; Compact drops them later.
            entry.removed = true;
            break;
        }
    }
    if (dispatchDepth_ == 0)
        Compact();
}

void ListenerList::Dispatch(int32_t id, void* record)
{
    // Entries are only appended while dispatching, so the first `count` stay where they are.
    const size_t count = entries_.size();
    ++dispatchDepth_;
    for (size_t i = 0; i < count; ++i) {
        if (!entries_[i].removed)
            entries_[i].listener->OnEvent(id, record);
    }
    if (--dispatchDepth_ == 0)
        Compact();
}

size_t ListenerList::size() const
{
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
}

void ListenerList::Compact()
{
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

}  // namespace zov
