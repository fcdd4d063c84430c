/*
 * Hands event texts from Push to Pop; an empty queue gives nullopt at once, so a caller can pop in
 * a loop until it is drained.
 */
#include "app/controller/event_text_queue.h"

void CEventTextQueue::Push(const std::string& text, int eventId)
{
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back({text, eventId});
}

std::optional<EventTextEntry> CEventTextQueue::Pop()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (entries_.empty())
        return std::nullopt;
    EventTextEntry entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
}
