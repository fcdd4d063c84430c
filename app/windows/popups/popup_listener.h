// What the two pop-ups share about listening: their listeners' base, the event manager they were given
// (no reference held: the controller that owns it outlives them) and the cookie of their added listener.
#pragma once

#include "event_manager.h"

// A pop-up's listener, owned by its pop-up.
class PopupEventListener : public IEventListener {
public:
    virtual ~PopupEventListener() = default;
};

// A listener that acts on its pop-up of type `Popup`.
template <class Popup>
class PopupListenerOf : public PopupEventListener {
public:
    explicit PopupListenerOf(Popup* popup) : popup_(popup) {}

protected:
    Popup* popup_;
};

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
