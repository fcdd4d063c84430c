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

// One device of SCS_ListDevices. The size words keep the values hosts test (1096 for an entry, 16 for a
// list and an identifier record); the pointers are pointer-sized. Every field is the plug-in's.
struct SCS_DeviceEntry {
    uint32_t size;            // 1096
    SCS_Identifier device;    // a copy of the slot's 16-byte device identifier
    uint8_t text1[512];       // first 256 bytes zero
    uint8_t text2[512];       // first 256 bytes zero
    SCS_Identifier empty1;    // size 16, length 0, no bytes
    uint8_t zero[16];
    SCS_Identifier empty2;    // size 16, length 0, no bytes
    uint32_t* deviceNumber;   // 1 to 10
};

// The devices of SCS_ListDevices, given back through SCS_FreeDeviceList.
struct SCS_DeviceList {
    uint32_t size;            // 16
    uint32_t count;
    SCS_DeviceEntry* entries; // null when count is 0
    uint32_t reserved;        // 0
};

constexpr uint32_t kDeviceEntrySize = 1096;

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

// A handle of the card's management information: a catalogue, playlist, playlist entry, track or
// picture. It stays valid while the card's management information stays loaded. Entry handles are
// accepted wherever a track handle is.
using PD_Handle = void*;

// The record GetTrackInfo fills from the card's track entry.
struct PD_TrackInfo {
    uint32_t trackTime;          // milliseconds
    uint8_t codingKind;          // 0 AAC in ADTS frames, 1 MPEG audio
    uint8_t codingParameter;
    uint32_t samplingFrequency;  // Hz
    uint8_t isrc[10];            // the track entry's ISRC record as stored
    uint16_t entryWord;          // the low byte of the entry's word after the ISRC record
    uint8_t channels;            // 1 or 2
    uint32_t totalBytes;         // the sizes of the track's audio object files added up
    uint8_t reserved;            // 0
    uint8_t constantTwo;         // 2
    uint8_t textFiles;           // 1 when every object file has its text file
};

// The plug-in's record of one open card track; the caller only passes the pointer back.
struct PD_TrackReader;

// The table handed out for kTrackReaderControlSelector, in slot order. One card track is open per
// process at a time. The two words after the user word are passed through unused (the card track
// unit hands its decoder record in the first one).
struct TrackReaderControlInterface {
    uint32_t (*OpenCardTrack)(PD_Handle track, PD_FrameCallback callback, uintptr_t user, uintptr_t reserved1,
                              uintptr_t reserved2, PD_TrackReader** out);
    uint32_t (*CloseCardTrack)(PD_TrackReader* reader);
    uint32_t (*PlayCardTrackFrom)(uint32_t startMs, PD_TrackReader* reader);
    uint32_t (*StopCardTrack)(PD_TrackReader* reader);
    uint32_t (*SuspendCardTrack)(PD_TrackReader* reader);
    uint32_t (*ResumeCardTrack)(PD_TrackReader* reader);
};

// Track reader results besides the common ones.
constexpr uint32_t kPdStartBeyondTrack = 576;

// A reserved slot of a control table: takes any arguments, answers 70.
constexpr uint32_t kPdNotSupported = 70;
using PD_ReservedSlot = uint32_t (*)();

// The picture reader of the catalog interface; the caller only passes the pointer back.
struct PD_PictureReader;

// The table handed out for kCatalogControlSelector, in slot order.
struct CatalogControlInterface {
    uint32_t (*GetCatalog)(PD_DeviceInfo* device, PD_Handle* out);
    uint32_t (*GetPlaylistCount)(PD_DeviceInfo* device, uint32_t* out);
    uint32_t (*GetPlaylist)(PD_DeviceInfo* device, uint32_t index, PD_Handle* out);
    uint32_t (*SelectCatalog)(PD_Handle list);
    uint32_t (*CreatePlaylist)(PD_DeviceInfo* device, uint32_t position, PD_Handle* out);
    uint32_t (*MovePlaylist)(PD_Handle playlist, uint32_t position);
    uint32_t (*DeletePlaylist)(PD_Handle playlist);
    uint32_t (*GetPlaylistText)(PD_Handle list, uint32_t size, uint8_t* text, uint8_t* code, uint8_t* code2);
    uint32_t (*SetPlaylistText)(PD_Handle list, uint32_t size, const uint8_t* text, uint8_t code, uint8_t code2);
    uint32_t (*GetPlaylistTrackCount)(PD_Handle list, uint32_t* out);
    uint32_t (*GetPlaylistTrack)(PD_Handle list, uint32_t index, PD_Handle* out);
    PD_ReservedSlot reserved11;
    PD_ReservedSlot reserved12;
    PD_ReservedSlot reserved13;
    uint32_t (*InsertPlaylistTrack)(PD_Handle playlist, PD_Handle track, uint32_t position);
    uint32_t (*MoveTrackEntry)(PD_Handle entry, uint32_t position);
    uint32_t (*DeleteCardTrack)(PD_Handle track);
    uint32_t (*GetTrackText)(PD_Handle track, uint32_t size, uint8_t* text, uint8_t* positions1,
                             uint8_t* positions2, uint8_t* code, uint8_t* code2);
    // The position tables travel by value, 20 bytes each.
    struct Positions {
        uint8_t offsets[20];
    };
    uint32_t (*SetTrackText)(PD_Handle track, uint32_t size, const uint8_t* text, Positions positions1,
                             Positions positions2, uint8_t code, uint8_t code2);
    uint32_t (*GetTrackPictureCount)(PD_Handle track, uint32_t* out);
    uint32_t (*GetTrackAttributes)(PD_Handle track, uint32_t* flag, uint32_t* kind);
    uint32_t (*GetTrackPicture)(PD_Handle track, uint32_t index, PD_Handle* out);
    uint32_t (*GetTrackInfo)(PD_Handle track, PD_TrackInfo* out);
    uint32_t (*ResolveTrackEntry)(PD_Handle entry, PD_Handle* out);
    PD_ReservedSlot reserved24;
    PD_ReservedSlot reserved25;
    uint32_t (*OpenCardPicture)(PD_Handle picture, PD_PictureReader** out);
    uint32_t (*ReadCardPicture)(PD_PictureReader* reader, uint32_t size, uint32_t* count, uint8_t* buffer);
    uint32_t (*CloseCardPicture)(PD_PictureReader* reader);
};

// One track of a title handed to OpenTransferPackage: the reference text of its audio block and of its
// entry in the package (every field non-zero).
struct TransferTrackItem {
    uint32_t audioReferenceLength;
    const char* audioReference;
    uint32_t entryReferenceLength;
    const char* entryReference;
};

// The progress handle of a transfer; the caller only passes the pointer back.
struct TransferProgressHandle;

// The table handed out for kTransferControlSelector, in slot order. One transaction runs per process:
// BeginTransfer; per track StartTransferProgress, OpenTransferPackage (or SelectTransferDevice),
// ImportPackageEntries or ImportPackageEntriesFromFile, WriteTransferTrack, FinishTransferTracks;
// EndTransfer. Package sources are paths (mode 1) or package bytes (mode 0, with their sizes).
struct TransferControlInterface {
    uint32_t (*BeginTransfer)(uint32_t reserved, uint32_t flag, uint32_t* out);
    uint32_t (*EndTransfer)(uint32_t flag);
    PD_ReservedSlot reserved2[5];
    uint32_t (*StartTransferProgress)(uint32_t transaction, PD_ProgressCallback callback, uintptr_t user,
                                      TransferProgressHandle** out);
    uint32_t (*FinishTransferTracks)(TransferProgressHandle* handle);
    PD_ReservedSlot reserved9;
    uint32_t (*OpenTransferPackage)(PD_Handle target, uint32_t flag, uint32_t itemCount, const TransferTrackItem* items,
                                    uint32_t reserved, uint32_t reservedNonZero, uint32_t packageCount,
                                    uint32_t packageMode, const uintptr_t* packageSizes,
                                    const void* const* packageSources, uint32_t selectionKind);
    uint32_t (*SelectTransferDevice)(PD_DeviceInfo* device, uint32_t flag);
    PD_ReservedSlot reserved12;
    uint32_t (*ImportPackageEntries)(TransferProgressHandle* handle, uint32_t idLength, const char* id,
                                     uint32_t chunkLength, const uint8_t* chunk);
    uint32_t (*ImportPackageEntriesFromFile)(TransferProgressHandle* handle, uint32_t idLength, const char* id,
                                             const char* packagePath);
    uint32_t (*WriteTransferTrack)(TransferProgressHandle* handle, uint32_t reserved, uint32_t takeTexts,
                                   uint32_t* r1, uint32_t* r2, uint32_t* r3, uint32_t* r4, uint32_t* r5,
                                   uint32_t* r6, uint32_t* r7);
    PD_ReservedSlot reserved16[15];
    uint32_t (*IsActiveTransfer)(uint32_t transaction);
    PD_ReservedSlot reserved32[6];
};

// One picture of a card track: word 0 the picture number (1-999), words 1-4 its display fields, word 6
// its size in bytes, word 8 its use count, word 9 (low byte) its availability.
struct PD_PictureRecord {
    uint32_t words[10];
};

// The table handed out for kTrackExtrasControlSelector, in slot order. The copies take a mode: 1 all or
// nothing, 0 as many as possible. Card files are named by number: private files "CRF<n>.crn" after the
// track's audio object numbers, pictures "POB<n>.JPG"; PC paths are the host's own.
struct TrackExtrasControlInterface {
    uint32_t (*GetTrackInfo)(PD_Handle track, PD_TrackInfo* out);
    uint32_t (*GetTrackAttributes)(PD_Handle track, uint32_t* flag, uint32_t* kind);
    uint32_t (*SetTrackAttribute)(PD_Handle track, uint32_t flag, uint32_t kind);
    uint32_t (*GetTrackPictureCount)(PD_Handle track, uint32_t* out);
    uint32_t (*GetTrackPictureList)(PD_Handle track, uint32_t count, PD_PictureRecord* out);
    uint32_t (*GetTrackFileCount)(PD_Handle track, uint32_t* out);
    uint32_t (*GetTrackFileNumbers)(PD_Handle track, uint32_t count, uint32_t* out);
    // The monitor stays suspended from the first suspension to the last resume, on the same thread.
    uint32_t (*SuspendDeviceMonitor)();
    uint32_t (*ResumeDeviceMonitor)();
    // Another program uses the card of a drive (1 = A:) directly until the matching end.
    uint32_t (*BeginExternalAccess)(uint32_t drive);
    uint32_t (*EndExternalAccess)();
    uint32_t (*FindTrackOfFile)(PD_DeviceInfo* device, uint32_t number, PD_Handle* out);
    // Copies the last existing private file of `numbers` to `path`.
    uint32_t (*ExportTrackPrivateFile)(PD_DeviceInfo* device, uint32_t mode, uint32_t count, const uint32_t* numbers,
                                       const char* path);
    // Copies each picture (word 0 of its record) to its path.
    uint32_t (*ExportTrackPictures)(PD_DeviceInfo* device, uint32_t mode, uint32_t count,
                                    const PD_PictureRecord* pictures, const char* const* paths);
    // Copies `path` to the private file of each of the track's audio objects.
    uint32_t (*ImportTrackPrivateFile)(PD_Handle track, uint32_t mode, const char* path);
    // Stores each file as a new picture of the track, with the display fields of its record (words 1-4).
    uint32_t (*AddTrackPictures)(PD_Handle track, uint32_t mode, uint32_t count, const PD_PictureRecord* pictures,
                                 const char* const* paths);
    uint32_t (*DeleteTrackPrivateFiles)(PD_DeviceInfo* device, uint32_t count, const uint32_t* numbers);
    uint32_t (*DeleteTrackPictures)(PD_DeviceInfo* device, uint32_t count, const PD_PictureRecord* pictures);
    uint32_t (*CheckTrackFiles)(PD_Handle track, uint8_t* out);
    uint32_t (*SetProgressCallback)(PD_ProgressCallback callback, uintptr_t user);
    uint32_t (*SetTrackTime)(PD_Handle track, uint32_t timeMs);
};
