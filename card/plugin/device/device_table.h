// The device slots of the card plug-in: ten slots, each holding a registered card's drive, its
// management information and what the plug-in recorded about its files, under one table mutex that every
// control call, the device monitor and the change watchers take. Also the card tests and the card lock
// of a slot, and the process-wide track reader state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "card/plugin/device/card_connections.h"
#include "card/plugin/sdaudio/sd_audio_info.h"
#include "card_device.h"
#include "platform/types.h"

namespace cardplug {

constexpr int kDeviceSlots = 10;
constexpr const char* kTableMutexName = "Pdlcm_Mutex_Object_Name";
constexpr const char* kCallbackMutexName = "Callback_Mutex_Object_Name";

struct DeviceSlot {
    PD_DeviceInfo info{};      // handed to hosts; drive 0 marks a free slot
    uint16_t registration = 0; // 0 when no card is registered
    sdaudio::CSdAudioInfo* sdInfo = nullptr;
    bool arrivalAnnounced = false;
    bool damaged = false;
    uint32_t volumeSerial = 0;
    uint32_t aobSizes[1000] = {}; // by audio object number
    uint32_t times[3] = {};       // SD_AUDIO.PLM, SD_AUDIO.TKM, POB000.POM as last loaded or saved
    // What the card looked like when its management information was loaded, for the change test.
    uint64_t loadedPlmSize = 0, loadedTkmSize = 0;
    bool loadedDirectoryMissing = false;
    bool folderMissing = true; // the SD_AUDIO folder was absent when last looked at
    CardConnection* connection = nullptr; // null while no card is registered
};

// The card of a slot in its reader: 0 a writable card, 20 write-protected, 24 no card.
uint32_t CardState(const DeviceSlot& slot);
// The card lock of the slot's card around writes (nested locks are counted); false when the card
// could not be locked.
bool LockCard(DeviceSlot& slot);
void UnlockCard(DeviceSlot& slot);

struct DeviceTable {
    DeviceSlot slots[kDeviceSlots];
    bool changeChecking = true;
    uint16_t nextRegistration = 1;
};

DeviceTable& Devices();

// The table mutex (a recursive mutex of the layer, created on first use). Hold returns false only
// when the mutex cannot be made.
bool HoldTable();
HANDLE TableMutexHandle();
void ReleaseTable();
class TableLock {
public:
    TableLock() : held_(HoldTable()) {}
    ~TableLock()
    {
        if (held_)
            ReleaseTable();
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    bool held_;
};

// Track reader state: 1 idle (no card track open), 0 opened, 3 running, 2 stopped, 5 suspended.
enum TrackReaderState : uint32_t { kReaderOpened = 0, kReaderIdle = 1, kReaderStopped = 2, kReaderRunning = 3,
                                   kReaderSuspended = 5 };
std::atomic<uint32_t>& TrackReaderStateWord();

// Registers the card of drive `drive` (1 = A:) with volume serial `serial` in the first free slot:
// connects to the card, loads its management information, records its files and removes leftover
// temporary files. The slot index, or -1 when all are taken or the card cannot be connected. The caller
// holds the table mutex and has started the card connections.
int RegisterCard(unsigned drive, uint32_t serial);
// Frees the slot's management information and card connection and clears it.
void UnregisterCard(int slot);
// Loads the slot's management information again (after an outside change).
void ReloadCard(int slot);

// Look-ups, by address comparison only (a foreign pointer is never read): -1 when none.
int SlotOfDevice(const PD_DeviceInfo* device);
int SlotOfInfo(const sdaudio::CSdAudioInfo* info);
// A catalogue or playlist handle of a slot's management information.
int SlotOfList(const void* handle, sdaudio::SdPlaylistHandle** list);
// A track or playlist entry handle; `track` receives the track handle behind it.
int SlotOfTrack(const void* handle, sdaudio::SdTrackHandle** track);

// Fills the slot's table of audio object file sizes from the card.
void RecordObjectSizes(DeviceSlot& slot);
// The values the change test compares, as the card holds them now.
void RecordLoadedState(DeviceSlot& slot);
// True when the card's SD_AUDIO.PLM or SD_AUDIO.TKM size, or the presence of SD_AUDIO, differ from
// what was recorded when the management information was loaded.
bool CardChangedSinceLoad(const DeviceSlot& slot);
// True when the card's three management files or its folder differ from the times the slot recorded
// (its own loads and saves record them); `store` keeps the current values in the slot.
bool CardFilesChanged(int slot, bool store);
// True when "%c:\SD_AUDIO\SD_AUDIO.PLM" exists.
bool HasPlaylistManager(unsigned drive);

// The card's size and the free space left once the three management files (at their present sizes)
// and 512 and 1024 bytes are kept, each rounded up to whole clusters: 0; 54 when that reserve does not
// fit (usable 0); 56 when the drive cannot be measured (nothing filled in).
uint32_t CardCapacity(unsigned drive, uint64_t* usableFree, uint64_t* total, uint64_t* clusterBytes);

} // namespace cardplug
