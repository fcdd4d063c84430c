// What every control call on a card does before its own work: take the table mutex for its whole run,
// find the device slot its device or handle names, and run the checks its kind of call needs; the card
// lock and the save of the management information are taken from here too.
#pragma once

#include <cstdint>
#include <optional>

#include "card/plugin/device/device_table.h"
#include "card_device.h"

namespace cardplug {

// True while a card track is open in the track reader; changing calls then answer 448 before anything
// else (each call tests it where its own argument tests allow).
bool ReaderBusy();

enum class SlotChecks {
    kResolve,        // the slot has management information: else 32
    kRead,           // 32; no drive 24; damaged, not loaded or no SD_AUDIO.PLM 48
    kChange,         // kRead's, then 96 changed card, 20/24, 48 no SD_AUDIO.PLM, 54/56 no room
    kDevice,         // 32; damaged or not loaded 48; 20/24; no SD_AUDIO.PLM 48
    kDeviceAnyState, // kDevice without the damage test
    kDeviceToRead,   // kDevice, with a write-protected card answering 24 as well
};

// Holds the card lock of a slot for a scope.
class CardLock {
public:
    explicit CardLock(DeviceSlot& slot);
    ~CardLock();
    bool Held() const { return held_; }
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

private:
    DeviceSlot& slot_;
    bool held_;
};

class SlotCall {
public:
    SlotCall(SlotChecks checks, const PD_DeviceInfo* device);
    // A catalogue or playlist handle.
    SlotCall(SlotChecks checks, const void* list, sdaudio::SdPlaylistHandle** out);
    // A track or playlist entry handle; `out` receives the track behind it.
    SlotCall(SlotChecks checks, const void* track, sdaudio::SdTrackHandle** out);
    SlotCall(const SlotCall&) = delete;
    SlotCall& operator=(const SlotCall&) = delete;

    // 0 when the slot passed the checks, else the first refusal's code.
    uint32_t Result() const { return result_; }
    int Slot() const { return slot_; }
    DeviceSlot& Device() const { return Devices().slots[slot_]; }
    sdaudio::CSdAudioInfo* Info() const { return Device().sdInfo; }
    unsigned Drive() const { return Device().info.drive; }

    // Takes the slot's card lock until the call ends: 0, or 28 when the card refuses it.
    uint32_t LockCard();
    // Saves the management information to the card: 0, or 56.
    uint32_t Save() const;

private:
    explicit SlotCall(SlotChecks checks) : checks_(checks) {}
    void Check(int slot);

    TableLock table_; // taken before anything is looked at
    SlotChecks checks_;
    int slot_ = -1;
    uint32_t result_ = 0;
    std::optional<CardLock> card_;
};

// Saves a slot's management information (the caller holds the table mutex): 0, or 56.
uint32_t SaveSlot(int slot);

} // namespace cardplug
