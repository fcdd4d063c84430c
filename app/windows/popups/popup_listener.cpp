/*
 * Holds one listener's registration with the event manager, where cookie 0 stands for none.
 */
#include "app/windows/popups/popup_listener.h"

bool PopupListening::Attach(IEventManager* manager, IEventListener* listener)
{
    if (manager_ != nullptr)
        return false;
    manager_ = manager;
    listener_ = listener;
    return true;
}

void PopupListening::Listen(bool on)
{
    if (manager_ == nullptr || listener_ == nullptr)
        return;
    // Removing the old cookie first keeps repeated calls from registering the listener twice.
    if (cookie_ != 0) {
        manager_->RemoveListener(cookie_);
        cookie_ = 0;
    }
    if (on) {
        int32_t cookie = 0;
        if (SUCCEEDED(manager_->AddListener(listener_, &cookie)))
            cookie_ = cookie;
    }
}
