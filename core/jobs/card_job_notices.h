// How a card job's notices reach the event manager: the card plug-in reports from its own threads, and
// the job's worker runs on another, so every notice is posted to a window of the GUI thread and handed
// to the event manager there. A notice names its job by a serial number; one that arrives after the job
// was closed is dropped.
#pragma once

#include <cstdint>

#include "platform/types.h"

class IEventManager;

namespace zov {

class CardJobNotices {
public:
    CardJobNotices() = default;
    CardJobNotices(const CardJobNotices&) = delete;
    CardJobNotices& operator=(const CardJobNotices&) = delete;
    ~CardJobNotices() { Close(); }

    // On the GUI thread, before any notice: false when the window cannot be made.
    bool Open(IEventManager* sink);
    // On the GUI thread: notices still queued for this job are dropped.
    void Close();

    // From any thread once opened.
    void Progress(int32_t code, uint32_t percent) const;  // notice 14: event 6
    void Ended() const;                                    // notice 16 with code 3: event 26
    void Failed(uint32_t code) const;                      // event 15 with the card plug-in's code

private:
    void Post(uint32_t message, intptr_t value) const;

    HWND window_ = nullptr;
    uint32_t serial_ = 0;
};

}  // namespace zov
