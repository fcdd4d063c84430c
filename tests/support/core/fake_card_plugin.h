// A card device plug-in of the tests, reached as the core reaches the real one: through the stream
// processor's forwarding exports (zov::CardServices) and the plug-in's DeviceControlInterface table.
// Card events come from a thread of the fake's own, as the plug-in's monitor thread would send them.
// The tables are plain functions, so there is one fake per process; Install resets it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "card_device.h"
#include "core/events/card_services.h"

namespace test_support {

struct CardCallbackRegistration {
    int device;  // the device whose control table was used
    bool withdrawn;  // a null callback
    uintptr_t user;
};

class FakeCardPlugIn {
public:
    // Makes the fake the card services of the core; Uninstall gives the core back its own binding.
    static FakeCardPlugIn& Install();
    static void Uninstall();

    // Settings, all defaulting to a present plug-in with no devices.
    std::vector<int> devices;              // device numbers that GetDeviceList answers
    int deviceCountResult = 0;             // GetDeviceCount's answer
    int deviceListResult = 0;              // GetDeviceList's answer
    bool handsOutTables = true;            // GetDeviceControlInterface answers 1 with the table
    int openResult = 1;                    // OpenDeviceLayer's answer
    uint32_t registerResult = 0;           // RegisterCallback's answer
    uint32_t formatResult = 0;             // FormatCard's answer
    uint32_t initializeResult = 0;         // InitializeAudioCard's answer
    uint32_t deviceInfoResult = 0;         // GetDeviceInfo's answer
    PD_DeviceStatus status{};              // what GetDeviceStatus fills in
    uint32_t statusResult = 0;

    // What the core did.
    bool layerOpen = false;
    int openCalls = 0;
    int closeCalls = 0;
    std::vector<CardCallbackRegistration> registrations;
    std::vector<int> formattedDevices;     // drive numbers of the records handed to FormatCard
    std::vector<int> initializedDevices;

    // Calls the registered callback on a new thread and waits for that thread to end; false when no
    // callback is registered.
    bool SendCardEvent(uint32_t device, uint32_t event, uint32_t drive);

private:
    friend struct FakeCardTables;
    PD_DeviceCallback callback_ = nullptr;
    uintptr_t user_ = 0;
    int lastTableDevice_ = 0;
    std::mutex lock_;  // the callback is read on the event thread
    PD_DeviceInfo records_[10]{};
};

}  // namespace test_support
