// What the two pop-ups share about listening: the event manager they were given (no reference held: the
// controller that owns it outlives them) and the cookie of their added listener.
#pragma once

#include "event_manager.h"

class PopupListening {
public:
    PopupListening() = default;
    PopupListening(const PopupListening&) = delete;
    PopupListening& operator=(const PopupListening&) = delete;
    ~PopupListening() { Listen(false); }

    // Keeps the first manager given; later ones are ignored.
    bool Attach(IEventManager* manager, IEventListener* listener);
    // Removes a held cookie, then with `on` adds the listener again.
    void Listen(bool on);
    IEventManager* Manager() const { return manager_; }
    bool Listening() const { return cookie_ != 0; }

private:
    IEventManager* manager_ = nullptr;
    IEventListener* listener_ = nullptr;
    int32_t cookie_ = 0;
};
