// Halyard.so: the card device plug-in's exports. A host opens the device layer, fetches the control
// tables by their 16-byte identifiers and passes the device records back into them.
#include <cstdlib>
#include <cstring>

#include "card/plugin/catalog/catalog_interface.h"
#include "card/plugin/device/card_connections.h"
#include "card/plugin/device/card_formatter.h"
#include "card/plugin/device/format_lock.h"
#include "card/plugin/extras/track_extras.h"
#include "card/plugin/device/device_monitor.h"
#include "card/plugin/device/device_table.h"
#include "card/plugin/device/mutex_wait.h"
#include "card/plugin/package/package_reader.h"
#include "card/plugin/reader/track_reader.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/sd_audio_info.h"
#include "card/plugin/transfer/transfer_interface.h"
#include "card_device.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/loader/loader.h"

using namespace cardplug;

namespace {

constexpr const char* kDllMainMutexName = "DllMainMutexObjextName";

HANDLE g_dllMainMutex = nullptr; // made when the module is loaded, closed when it is unloaded
bool g_open = false;

// The module's entry: the mutex that serialises opening and closing the device layer lives as long as
// the module is loaded, so no open or close can run without it. The host's callback goes with the
// module: only a close of an open layer withdraws it, and the module's image, with the registration, may
// stay mapped for the next load, whose monitor would call a host that is gone.
BOOL ModuleEntry(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH && g_dllMainMutex == nullptr) {
        g_dllMainMutex = CreateMutexA(nullptr, FALSE, kDllMainMutexName);
    } else if (reason == DLL_PROCESS_DETACH) {
        SetDeviceCallback(nullptr, 0);
        if (g_dllMainMutex != nullptr) {
            CloseHandle(g_dllMainMutex);
            g_dllMainMutex = nullptr;
        }
    }
    return TRUE;
}

class OpenCloseLock {
public:
    OpenCloseLock() : held_(TakeMutex(g_dllMainMutex)) {}
    ~OpenCloseLock() { Release(); }
    // The result of giving the mutex back (non-zero when it was held and released).
    BOOL Release()
    {
        const BOOL released = held_ ? ReleaseMutex(g_dllMainMutex) : FALSE;
        held_ = false;
        return released;
    }
    bool Held() const { return held_; }
    OpenCloseLock(const OpenCloseLock&) = delete;
    OpenCloseLock& operator=(const OpenCloseLock&) = delete;

private:
    bool held_;
};

// Opens the device layer: the card connections (with or without starting the card access library),
// fresh device slots, the monitor, and the package reader's parser flag. A failure leaves nothing
// behind.
int OpenLayer(bool withLibrary)
{
    OpenCloseLock serial;
    if (!serial.Held())
        return 0;
    if (g_open)
        return 1;
    // A registry that was already running belongs to someone else: that counts as a failure too.
    if (const uint32_t rc = StartConnections(withLibrary); rc != 0) {
        if (rc == kConnAlreadyStarted)
            StopConnections(false);
        return 0;
    }
    {
        TableLock table;
        for (int i = 0; i < kDeviceSlots; ++i) {
            if (Devices().slots[i].info.drive != 0)
                UnregisterCard(i);
        }
        Devices().nextRegistration = 1;
    }
    if (!StartDeviceMonitor()) {
        StopConnections(withLibrary);
        return 0;
    }
    PKG_ResetParser();
    g_open = true;
    return 1;
}

int CloseLayer(bool withLibrary)
{
    OpenCloseLock serial;
    if (!serial.Held())
        return 0;
    if (g_open) {
        PKG_ShutdownParser();
        StopDeviceMonitor();
        SetDeviceCallback(nullptr, 0);
        StopConnections(withLibrary);
        g_open = false;
    }
    return serial.Release();
}

// Device control table.

// A call that rebuilds the card's file system or its SD_AUDIO folder: refused while a card track is open,
// then run under the table lock on the device's slot once the card is found writable. The slot's
// management information goes first, as the card is about to lose what it describes.
uint32_t RebuildCard(PD_DeviceInfo* device, uint32_t (*rebuild)(DeviceSlot& slot))
{
    if (TrackReaderStateWord() != kReaderIdle)
        return kPdBusy;
    TableLock lock;
    const int index = SlotOfDevice(device);
    if (index < 0)
        return kPdBadDevice;
    DeviceSlot& slot = Devices().slots[index];
    if (slot.info.drive == 0)
        return kPdNoCard;
    if (const uint32_t state = CardState(slot))
        return state;
    sdaudio::SdAudioInfoFree(slot.sdInfo);
    slot.sdInfo = nullptr;
    return rebuild(slot);
}

// Deletes a card folder with everything under it. The card's own files and folders carry the
// read-only, hidden and system attributes, so each loses them first. A path that grows past MAX_PATH
// (a folder that names one of its ancestors on a damaged card) is not followed.
void DeleteCardTree(const std::string& folder)
{
    constexpr DWORD kProtected = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (folder.size() >= MAX_PATH)
        return;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
                continue;
            const std::string path = folder + "\\" + data.cFileName;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                DeleteCardTree(path);
                continue;
            }
            if ((data.dwFileAttributes & kProtected) != 0)
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kProtected) != 0)
        SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}

// The SD_AUDIO tree goes whole, its subfolders too, and the folder is made afresh; loading it then
// writes new management files.
uint32_t PrepareForSdAudio(DeviceSlot& slot)
{
    const std::string folder = std::string(1, char('@' + slot.info.drive)) + ":\\SD_AUDIO";
    DeleteCardTree(folder);
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return kPdSaveFailed;
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    slot.times[0] = slot.times[1] = slot.times[2] = 0;
    ReloadCard(int(&slot - Devices().slots));
    // A card whose empty catalogue could not be written is not prepared.
    if (slot.damaged || !HasPlaylistManager(slot.info.drive))
        return kPdSaveFailed;
    return 0;
}

// Formats the card's user area. The volume is locked before the first raw write (and the write-back of
// the card's file system flushed), the raw writes' result is reported, and the unlock dismounts the
// volume so that the next access reads the new file system. A card that came with another layout (a file
// system without a partition table) is formatted like any other: its new volume is read at once and its
// serial taken into the slot, so the formatted card is ready and stays the device it was.
uint32_t FormatUserArea(DeviceSlot& slot)
{
    FormatLock formatLock;
    if (!LockForFormat(slot.info.drive, &formatLock))
        return kPdLockFailed;
    const uint16_t written = CardFormatter(formatLock.library, "", kFormatWrite);
    slot.times[0] = slot.times[1] = slot.times[2] = 0;
    slot.folderMissing = true;
    UnlockAfterFormat(&formatLock);
    if (written != 0)
        return kPdSaveFailed; // the card could not take the new file system
    const char root[4] = {char('@' + slot.info.drive), ':', '\\', 0};
    DWORD serial = 0;
    if (!GetVolumeInformationA(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return kPdSaveFailed;
    slot.volumeSerial = serial;
    std::memcpy(slot.info.cardKey, &serial, 4);
    return 0;
}

uint32_t InitializeAudioCard(PD_DeviceInfo* device) { return RebuildCard(device, PrepareForSdAudio); }

uint32_t FormatCard(PD_DeviceInfo* device) { return RebuildCard(device, FormatUserArea); }

uint32_t GetDeviceInfo(uint32_t device, PD_DeviceInfo** out)
{
    if (out == nullptr)
        return kPdNullArgument;
    if (device < 1 || device > uint32_t(kDeviceSlots))
        return kPdBadDevice;
    TableLock lock;
    DeviceSlot& slot = Devices().slots[device - 1];
    if (slot.connection == nullptr)
        return kPdNoCard;
    *out = &slot.info;
    return 0;
}

uint32_t GetDeviceStatus(PD_DeviceInfo* device, PD_DeviceStatus* out)
{
    if (TrackReaderStateWord() != kReaderIdle)
        return kPdBusy;
    if (out == nullptr)
        return kPdNullArgument;
    TableLock lock;
    const int index = SlotOfDevice(device);
    if (index < 0)
        return kPdBadDevice;
    DeviceSlot& slot = Devices().slots[index];
    if (slot.info.drive == 0)
        return kPdNoCard;
    // A card found damaged as it came is read again once its management files have changed (the host
    // repairs the playlist manager as the card arrives); else it would stay unprepared until it came again,
    // and preparing it would delete what it holds.
    if (slot.damaged && CardFilesChanged(index, false))
        ReloadCard(index);
    const uint32_t state = CardState(slot);
    *out = PD_DeviceStatus{};
    out->slotInUse = 1;
    out->cardPresent = state != kPdNoCard;
    out->sdAudioReady = !slot.damaged && HasPlaylistManager(slot.info.drive);
    out->writeProtected = state != 0;
    out->drive = slot.info.drive;
    uint64_t usable = 0, total = 0, cluster = 0;
    if (CardCapacity(slot.info.drive, &usable, &total, &cluster) == 56) {
        out->cardPresent = 0;
    } else {
        out->totalBytes = total;
        out->freeBytes = usable;
    }
    return 0;
}

uint32_t RegisterCallback(PD_DeviceCallback callback, uintptr_t user)
{
    SetDeviceCallback(callback, user);
    return 0;
}

const DeviceControlInterface kDeviceControl = {InitializeAudioCard, FormatCard, GetDeviceInfo, GetDeviceStatus,
                                               RegisterCallback};

} // namespace

extern "C" {

__attribute__((visibility("default"))) int PDLCM_Open() { return OpenLayer(true); }
__attribute__((visibility("default"))) int PDLCM_OpenWithoutDDInit() { return OpenLayer(false); }
__attribute__((visibility("default"))) int PDLCM_Close() { return CloseLayer(true); }
__attribute__((visibility("default"))) int PDLCM_CloseWithoutDDFini() { return CloseLayer(false); }

__attribute__((visibility("default"))) int PDLCM_SuspendThread() { return int(SuspendDeviceMonitor()); }
__attribute__((visibility("default"))) int PDLCM_ResumeThread() { return int(ResumeDeviceMonitor()); }

__attribute__((visibility("default"))) int PD_GetDeviceCount(uint32_t* count)
{
    if (count == nullptr)
        return kPdNullArgument;
    TableLock lock;
    uint32_t n = 0;
    for (const DeviceSlot& slot : Devices().slots)
        n += slot.registration != 0;
    *count = n;
    return 0;
}

__attribute__((visibility("default"))) int PD_GetDeviceList(uint32_t count, uint32_t* numbers)
{
    if (numbers == nullptr)
        return kPdNullArgument;
    TableLock lock;
    uint32_t list[kDeviceSlots];
    uint32_t n = 0;
    for (int i = 0; i < kDeviceSlots; ++i) {
        if (Devices().slots[i].registration != 0)
            list[n++] = uint32_t(i + 1);
    }
    if (count != n)
        return kPdCountMismatch;
    std::memcpy(numbers, list, sizeof(uint32_t) * n);
    return 0;
}

__attribute__((visibility("default"))) int SCS_GetControlInterface(int, const SCS_Identifier* id, void** table)
{
    if (id == nullptr || table == nullptr || id->idLength != 16 || id->id == nullptr)
        return 0;
    const ControlInterfaceSelector selectors[] = {kTransferControlSelector, kCatalogControlSelector,
                                                  kTrackReaderControlSelector, kDeviceControlSelector,
                                                  kTrackExtrasControlSelector};
    for (ControlInterfaceSelector selector : selectors) {
        uint8_t expected[16];
        MakeControlInterfaceId(selector, expected);
        if (std::memcmp(expected, id->id, 16) != 0)
            continue;
        switch (selector) {
        case kTransferControlSelector:
            *table = const_cast<TransferControlInterface*>(&TransferControl());
            return 1;
        case kTrackReaderControlSelector:
            *table = const_cast<TrackReaderControlInterface*>(&TrackReaderControl());
            return 1;
        case kCatalogControlSelector:
            *table = const_cast<CatalogControlInterface*>(&CatalogControl());
            return 1;
        case kDeviceControlSelector:
            *table = const_cast<DeviceControlInterface*>(&kDeviceControl);
            return 1;
        case kTrackExtrasControlSelector:
            *table = const_cast<TrackExtrasControlInterface*>(&TrackExtrasControl());
            return 1;
        default:
            return 0;
        }
    }
    return 0;
}

__attribute__((visibility("default"))) void SCS_FreeControlInterface(void*) {}

static void FreeDeviceList(SCS_DeviceList* list)
{
    if (list == nullptr)
        return;
    for (uint32_t i = 0; list->entries != nullptr && i < list->count; ++i) {
        std::free(const_cast<uint8_t*>(list->entries[i].device.id));
        std::free(list->entries[i].deviceNumber);
    }
    std::free(list->entries);
    std::free(list);
}

// The occupied slots in ascending order, each with its own copy of its device identifier and a cell with
// its device number. Allocated with malloc so that a failure can be answered instead of thrown.
__attribute__((visibility("default"))) int SCS_ListDevices(SCS_DeviceList** out)
{
    if (out == nullptr)
        return -4;
    TableLock lock;
    uint32_t numbers[kDeviceSlots];
    uint32_t count = 0;
    for (int i = 0; i < kDeviceSlots; ++i) {
        if (Devices().slots[i].registration != 0)
            numbers[count++] = uint32_t(i + 1);
    }
    auto* list = static_cast<SCS_DeviceList*>(std::calloc(1, sizeof(SCS_DeviceList)));
    if (list == nullptr)
        return 0;
    list->size = 16;
    if (count != 0) {
        list->entries = static_cast<SCS_DeviceEntry*>(std::calloc(count, sizeof(SCS_DeviceEntry)));
        if (list->entries == nullptr) {
            std::free(list);
            return 0;
        }
    }
    // Entries are counted in only once they are whole, so a failure frees exactly what was made.
    for (uint32_t i = 0; i < count; ++i) {
        SCS_DeviceEntry& entry = list->entries[i];
        auto* number = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
        auto* id = static_cast<uint8_t*>(std::malloc(16));
        if (number == nullptr || id == nullptr) {
            std::free(number);
            std::free(id);
            FreeDeviceList(list);
            return 0;
        }
        *number = numbers[i];
        MakeControlInterfaceId(kTransferControlSelector, id);
        id[3] = uint8_t(0x50 + numbers[i] - 1);
        entry.size = kDeviceEntrySize;
        entry.device = SCS_Identifier{16, 16, id, 0};
        entry.empty1 = SCS_Identifier{16, 0, nullptr, 0};
        entry.empty2 = SCS_Identifier{16, 0, nullptr, 0};
        entry.deviceNumber = number;
        list->count = i + 1;
    }
    *out = list;
    return 1;
}

__attribute__((visibility("default"))) void SCS_FreeDeviceList(SCS_DeviceList* list) { FreeDeviceList(list); }

// The device number of the first slot whose identifier (the interface identifier with byte 3 = 0x50 +
// slot index) begins with the given bytes, whether or not a card sits in it.
__attribute__((visibility("default"))) int SCS_Attach(const SCS_Identifier* id, uint32_t, uint32_t, uint32_t* number)
{
    if (id == nullptr || id->id == nullptr)
        return -4;
    for (int i = 0; i < kDeviceSlots; ++i) {
        uint8_t slotId[16];
        MakeControlInterfaceId(kTransferControlSelector, slotId);
        slotId[3] = uint8_t(0x50 + i);
        if (id->idLength <= 16 && std::memcmp(slotId, id->id, id->idLength) == 0) {
            if (number != nullptr)
                *number = uint32_t(i + 1);
            return 1;
        }
    }
    return 0;
}

__attribute__((visibility("default"))) int SCS_Detach(uint32_t) { return 1; }

} // extern "C"

namespace {

const PlatformExport kExports[] = {
    {0, "DllMain", ORVELLA_PROC(ModuleEntry)},
    {0, "PDLCM_Open", ORVELLA_PROC(PDLCM_Open)},
    {0, "PDLCM_OpenWithoutDDInit", ORVELLA_PROC(PDLCM_OpenWithoutDDInit)},
    {0, "PDLCM_Close", ORVELLA_PROC(PDLCM_Close)},
    {0, "PDLCM_CloseWithoutDDFini", ORVELLA_PROC(PDLCM_CloseWithoutDDFini)},
    {0, "PDLCM_SuspendThread", ORVELLA_PROC(PDLCM_SuspendThread)},
    {0, "PDLCM_ResumeThread", ORVELLA_PROC(PDLCM_ResumeThread)},
    {0, "PD_GetDeviceCount", ORVELLA_PROC(PD_GetDeviceCount)},
    {0, "PD_GetDeviceList", ORVELLA_PROC(PD_GetDeviceList)},
    {0, "SCS_GetControlInterface", ORVELLA_PROC(SCS_GetControlInterface)},
    {0, "SCS_FreeControlInterface", ORVELLA_PROC(SCS_FreeControlInterface)},
    {0, "SCS_ListDevices", ORVELLA_PROC(SCS_ListDevices)},
    {0, "SCS_FreeDeviceList", ORVELLA_PROC(SCS_FreeDeviceList)},
    {0, "SCS_Attach", ORVELLA_PROC(SCS_Attach)},
    {0, "SCS_Detach", ORVELLA_PROC(SCS_Detach)},
};

} // namespace

ORVELLA_EXPORT_TABLE(kExports);
ORVELLA_MODULE_ENTRY(ModuleEntry);
