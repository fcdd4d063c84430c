// The card device plug-in's records, callbacks, interface ids and control-interface tables, as the
// audio stream processor forwards them and the content library core and the card track units use them.
// Every record the plug-in hands out stays its own. User words are pointer-sized in memory.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The device argument of every control call: the first block of a device slot. Hosts read nothing else.
struct PD_DeviceInfo {
    uint8_t cardKey[8];  // the card's volume serial number, then 4 zero bytes
    uint32_t drive;      // 1 = A:
};

struct PD_DeviceStatus {
    uint8_t slotInUse;       // always 1
    uint8_t cardPresent;
    uint8_t sdAudioReady;    // the card is prepared for SD-Audio
    uint8_t writeProtected;  // also 1 when no card is present
    uint32_t drive;          // 1 = A:
    uint64_t totalBytes;
    uint64_t freeBytes;      // usable free bytes
};

// Card events of PD_DeviceCallback.
enum PD_CardEvent : uint32_t { kCardArrived = 0, kCardRemoved = 1, kCardChanged = 2 };

// Called on the plug-in's monitor or watcher threads, never on the host's GUI thread.
using PD_DeviceCallback = void (*)(uint32_t device, uint32_t event, uint32_t drive, uintptr_t user);

// Frame kinds of PD_FrameCallback.
enum PD_FrameKind : uint32_t { kFramePcm = 3, kFrameEnd = 4, kFrameFailed = 6 };

// Called on the track reader's thread; `consumed` takes how many bytes of a PCM batch were taken.
using PD_FrameCallback = void (*)(int32_t percent, uintptr_t user, const uint8_t* data, uint32_t length,
                                  uint32_t kind, uint32_t* consumed);

// Called on the plug-in's progress thread about every 200 ms; percent 0-100 in the low byte.
using PD_ProgressCallback = void (*)(uint32_t percent, uint32_t report1, uint32_t report2, uint32_t report3,
                                     uintptr_t user);

// Carries a 16-byte identifier to SCS_GetControlInterface.
struct SCS_Identifier {
    uint32_t size;  // 16
    uint32_t idLength;  // 16
    const uint8_t* id;
    uint32_t reserved;  // 0
};

// The interface ids: 75 8a e1 XX 83 a7 11 d4 a9 88 00 50 04 f2 f7 fb with XX the selector below.
constexpr uint8_t kControlInterfaceIdPrefix[3] = {0x75, 0x8a, 0xe1};
constexpr uint8_t kControlInterfaceIdSuffix[12] = {0x83, 0xa7, 0x11, 0xd4, 0xa9, 0x88,
                                                   0x00, 0x50, 0x04, 0xf2, 0xf7, 0xfb};
enum ControlInterfaceSelector : uint8_t {
    kTransferControlSelector = 0x41,
    kCatalogControlSelector = 0x42,
    kTrackReaderControlSelector = 0x43,
    kDeviceControlSelector = 0x44,
    kTrackExtrasControlSelector = 0x45,
};

inline void MakeControlInterfaceId(ControlInterfaceSelector selector, uint8_t out[16])
{
    for (int i = 0; i < 3; ++i)
        out[i] = kControlInterfaceIdPrefix[i];
    out[3] = selector;
    for (int i = 0; i < 12; ++i)
        out[4 + i] = kControlInterfaceIdSuffix[i];
}

// Result codes of the plug-in that its callers test.
enum PD_Result : uint32_t {
    kPdOk = 0,
    kPdNullArgument = 8,
    kPdOutOfMemory = 16,
    kPdWriteProtected = 20,
    kPdNoCard = 24,
    kPdLockFailed = 28,
    kPdBadDevice = 32,
    kPdNotPrepared = 48,
    kPdSaveFailed = 56,
    kPdCardChanged = 96,
    kPdNotAdministrator = 101,
    kPdCountMismatch = 256,
    kPdFormatFailed = 358,
    kPdBusy = 448,
};

// The table handed out for kDeviceControlSelector, in slot order.
struct DeviceControlInterface {
    uint32_t (*InitializeAudioCard)(PD_DeviceInfo* device);
    uint32_t (*FormatCard)(PD_DeviceInfo* device);
    uint32_t (*GetDeviceInfo)(uint32_t device, PD_DeviceInfo** out);
    uint32_t (*GetDeviceStatus)(PD_DeviceInfo* device, PD_DeviceStatus* out);
    // One callback and user word for all devices; a null callback stops the callbacks.
    uint32_t (*RegisterCallback)(PD_DeviceCallback callback, uintptr_t user);
};

// The other tables are laid out by the card plug-in with their operations.
struct TransferControlInterface;
struct CatalogControlInterface;
struct TrackReaderControlInterface;
struct TrackExtrasControlInterface;
