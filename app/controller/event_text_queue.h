// The texts of the events that are handled later (packages to add to or delete from the library), each
// with its event id, in arrival order; push and pop take the queue's lock.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

struct EventTextEntry {
    std::string text;  // code page 932
    int eventId = 0;
};

class CEventTextQueue {
public:
    void Push(const std::string& text, int eventId);
    std::optional<EventTextEntry> Pop();

private:
    std::mutex lock_;
    std::deque<EventTextEntry> entries_;
};
