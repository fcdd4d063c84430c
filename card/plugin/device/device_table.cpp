/*
 * Fills, refreshes and clears the table of card slots, and turns pointers that callers hand in
 * back into slot indexes. RegisterCard opens the card connection, then LoadInfo loads the
 * management information and takes two snapshots: file sizes, which CardChangedSinceLoad compares,
 * and modification times, which CardFilesChanged compares. ReloadCard repeats the loading part for
 * a slot already in use. The slot functions do not take the table mutex themselves; HoldTable and
 * ReleaseTable, or a TableLock, go around them.
 */
#include "card/plugin/device/device_table.h"

#include <cctype>
#include <cstring>
#include <string>

#include "card/plugin/device/card_lock.h"
#include "card/plugin/device/mutex_wait.h"
#include "card/plugin/sdaudio/card_files.h"
#include "card/plugin/sdaudio/object_files.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"

namespace cardplug {

namespace {

HANDLE TableMutex()
{
    // Made once, on the first call. A null from a failed creation is kept as well, and HoldTable
    // then returns false.
    static HANDLE mutex = CreateMutexA(nullptr, FALSE, kTableMutexName);
    return mutex;
}

std::string CardFile(unsigned drive, const char* name)
{
    // '@' is the character before 'A', so drive 3 gives "C:\SD_AUDIO". An empty name gives the
    // folder without a trailing backslash.
    return std::string(1, char('@' + drive)) + ":\\SD_AUDIO" + (name[0] ? "\\" : "") + name;
}

// Leaves `size` untouched on failure, so callers set it to 0 first and a missing file counts as 0
// bytes.
bool SizeOf(const std::string& path, uint64_t* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// Accepts only the exact start of an element: with 16-byte elements, offset 32 gives index 2 and
// offset 40 is refused. `p` is compared but never read through.
template <class T, size_t N>
bool Within(const void* p, const std::array<T, N>& a, size_t* index)
{
    const auto* begin = reinterpret_cast<const uint8_t*>(a.data());
    const auto* q = static_cast<const uint8_t*>(p);
    if (q < begin || q >= begin + sizeof(T) * N || (q - begin) % sizeof(T) != 0)
        return false;
    *index = size_t(q - begin) / sizeof(T);
    return true;
}

struct Observed {
    uint32_t times[3] = {};
    bool folderMissing = true;
};

Observed Observe(unsigned drive)
{
    Observed o;
    sdaudio::CardFiles* files = sdaudio::SystemCardFiles();
    const std::string folder = CardFile(drive, "");
    const char* names[3] = {"\\SD_AUDIO.PLM", "\\SD_AUDIO.TKM", "\\POB000.POM"};
    for (int i = 0; i < 3; ++i)
        o.times[i] = files != nullptr ? files->ModificationTime(folder + names[i]) : 0;
    o.folderMissing = GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
    return o;
}

} // namespace


bool CardFilesChanged(int index, bool store)
{
    DeviceSlot& slot = Devices().slots[index];
    const Observed now = Observe(slot.info.drive);
    // Compared before anything is stored, so a call with `store` still reports the difference from
    // the old values.
    const bool changed = now.times[0] != slot.times[0] || now.times[1] != slot.times[1] ||
                         now.times[2] != slot.times[2] || now.folderMissing != slot.folderMissing;
    if (store) {
        for (int i = 0; i < 3; ++i)
            slot.times[i] = now.times[i];
        slot.folderMissing = now.folderMissing;
    }
    return changed;
}


uint32_t CardState(const DeviceSlot& slot)
{
    switch (TestCard(slot.info.drive)) {
    case kTestCard:
        return 0;
    case kTestWriteProtected:
        return kPdWriteProtected;
    default:
        return kPdNoCard;
    }
}

bool LockCard(DeviceSlot& slot) { return cardplug::LockCard(slot.connection); }

void UnlockCard(DeviceSlot& slot) { cardplug::UnlockCard(slot.connection); }

DeviceTable& Devices()
{
    static DeviceTable table;
    return table;
}

HANDLE TableMutexHandle() { return TableMutex(); }

bool HoldTable() { return TakeMutex(TableMutex()); }

// A thread may take the mutex several times; each successful HoldTable needs its own release from
// the same thread.
void ReleaseTable()
{
    if (HANDLE m = TableMutex())
        ReleaseMutex(m);
}

std::atomic<uint32_t>& TrackReaderStateWord()
{
    static std::atomic<uint32_t> state{kReaderIdle};
    return state;
}

bool HasPlaylistManager(unsigned drive)
{
    return GetFileAttributesA(CardFile(drive, "SD_AUDIO.PLM").c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint32_t CardCapacity(unsigned drive, uint64_t* usableFree, uint64_t* total, uint64_t* clusterBytes)
{
    const char root[4] = {char('@' + drive), ':', '\\', 0};
    DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    // A zero sector or cluster size is refused here because `rounded` divides by their product.
    if (!GetDiskFreeSpaceA(root, &spc, &bps, &freeClusters, &totalClusters) || spc == 0 || bps == 0)
        return 56;
    const uint64_t c = uint64_t(spc) * bps;
    const auto rounded = [c](uint64_t n) { return (n + c - 1) / c * c; };
    // With 32768-byte clusters, 512 and 1024 bytes each take a whole cluster, 65536 together; a
    // 40000-byte management file adds two clusters more. A missing file adds nothing.
    uint64_t reserve = rounded(512) + rounded(1024);
    for (const char* name : {"SD_AUDIO.PLM", "SD_AUDIO.TKM", "POB000.POM"}) {
        uint64_t size = 0;
        if (SizeOf(CardFile(drive, name), &size))
            reserve += rounded(size);
    }
    const uint64_t free = uint64_t(freeClusters) * c;
    *total = uint64_t(totalClusters) * c;
    *clusterBytes = c;
    *usableFree = reserve > free ? 0 : free - reserve;
    return reserve > free ? 54 : 0;
}

// One listing of "AOB???.SA1" instead of a look-up per possible number; names whose number is not
// three digits (AOB01A.SA1) are not audio objects.
void RecordObjectSizes(DeviceSlot& slot)
{
    // Cleared first so that a reload does not keep the sizes of objects deleted since.
    std::memset(slot.aobSizes, 0, sizeof slot.aobSizes);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(CardFile(slot.info.drive, "AOB???.SA1").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const char* name = data.cFileName;
        // The "?" wildcards can also match shorter names; the length test makes the digit
        // positions 3 to 5 valid to read.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || std::strlen(name) != 10)
            continue;
        if (!std::isdigit(uint8_t(name[3])) || !std::isdigit(uint8_t(name[4])) || !std::isdigit(uint8_t(name[5])))
            continue;
        const unsigned n = unsigned(name[3] - '0') * 100 + unsigned(name[4] - '0') * 10 + unsigned(name[5] - '0');
        // AOB042.SA1 lands in entry 42. Number 000 is skipped, so entry 0 stays 0.
        if (n >= 1 && n <= 999)
            slot.aobSizes[n] = data.nFileSizeLow;
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void RecordLoadedState(DeviceSlot& slot)
{
    const unsigned drive = slot.info.drive;
    slot.loadedPlmSize = slot.loadedTkmSize = 0;
    SizeOf(CardFile(drive, "SD_AUDIO.PLM"), &slot.loadedPlmSize);
    SizeOf(CardFile(drive, "SD_AUDIO.TKM"), &slot.loadedTkmSize);
    slot.loadedDirectoryMissing = GetFileAttributesA(CardFile(drive, "").c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool CardChangedSinceLoad(const DeviceSlot& slot)
{
    // Measures into a scratch slot through RecordLoadedState, so both sides of the comparison are
    // read the same way and the real slot stays unchanged.
    DeviceSlot now;
    now.info.drive = slot.info.drive;
    RecordLoadedState(now);
    return now.loadedPlmSize != slot.loadedPlmSize || now.loadedTkmSize != slot.loadedTkmSize ||
           now.loadedDirectoryMissing != slot.loadedDirectoryMissing;
}

static void LoadInfo(DeviceSlot& slot)
{
    sdaudio::SdSavedTimes times{&slot.times[0], &slot.times[1], &slot.times[2]};
    sdaudio::CSdAudioInfo* info = nullptr;
    const int rc = sdaudio::SdAudioInfoCreate(slot.info.drive, times, &info);
    slot.sdInfo = info;
    // A card whose information cannot be created stays registered, marked damaged.
    slot.damaged = rc == sdaudio::kSdInfoDamaged || info == nullptr;
    RecordLoadedState(slot);
    // The index comes from the slot's address, so LoadInfo must be given an element of the table,
    // not a local copy.
    CardFilesChanged(int(&slot - Devices().slots), true);
}

int RegisterCard(unsigned drive, uint32_t serial)
{
    DeviceTable& table = Devices();
    for (int i = 0; i < kDeviceSlots; ++i) {
        DeviceSlot& slot = table.slots[i];
        if (slot.info.drive != 0)
            continue;
        slot = DeviceSlot{};
        std::memcpy(slot.info.cardKey, &serial, 4);
        // The key must hold the serial before connecting, and the drive is set only afterwards: a
        // failed connection leaves the slot free.
        if (OpenConnection(drive, slot.info.cardKey, &slot.connection) != 0) {
            slot = DeviceSlot{};
            return -1;
        }
        // RecordObjectSizes and LoadInfo take the drive from the slot, so it must be set before
        // them.
        slot.info.drive = drive;
        slot.volumeSerial = serial;
        RecordObjectSizes(slot);
        slot.registration = table.nextRegistration++;
        // After 65535 the 16-bit counter wraps to 0, which means no card, so it moves on to 1.
        if (table.nextRegistration == 0)
            table.nextRegistration = 1;
        LoadInfo(slot);
        sdaudio::RemoveTemporaryFiles(drive);
        return i;
    }
    return -1;
}

void UnregisterCard(int index)
{
    if (index < 0 || index >= kDeviceSlots)
        return;
    DeviceSlot& slot = Devices().slots[index];
    sdaudio::SdAudioInfoFree(slot.sdInfo);
    CloseConnection(&slot.connection);
    slot = DeviceSlot{};
}

// Connection, registration number and volume serial stay; only the information, object sizes and
// snapshots are replaced.
void ReloadCard(int index)
{
    if (index < 0 || index >= kDeviceSlots || Devices().slots[index].info.drive == 0)
        return;
    DeviceSlot& slot = Devices().slots[index];
    sdaudio::SdAudioInfoFree(slot.sdInfo);
    slot.sdInfo = nullptr;
    RecordObjectSizes(slot);
    LoadInfo(slot);
}

// A free slot's address matches too, so a found index does not prove that a card is registered.
int SlotOfDevice(const PD_DeviceInfo* device)
{
    for (int i = 0; i < kDeviceSlots; ++i) {
        if (device != nullptr && device == &Devices().slots[i].info)
            return i;
    }
    return -1;
}

int SlotOfInfo(const sdaudio::CSdAudioInfo* info)
{
    for (int i = 0; i < kDeviceSlots; ++i) {
        // Free slots hold a null `sdInfo`, so a null argument must not be allowed to match.
        if (info != nullptr && Devices().slots[i].sdInfo == info && Devices().slots[i].info.drive != 0)
            return i;
    }
    return -1;
}

// The catalogue handle matches without an in-use test, while a playlist handle must be in use.
// `list` is set only on success.
int SlotOfList(const void* handle, sdaudio::SdPlaylistHandle** list)
{
    for (int i = 0; i < kDeviceSlots; ++i) {
        sdaudio::CSdAudioInfo* info = Devices().slots[i].sdInfo;
        if (info == nullptr || handle == nullptr)
            continue;
        size_t index = 0;
        if (handle == &info->catalogue) {
            *list = &info->catalogue;
            return i;
        }
        if (Within(handle, info->playlistHandles, &index) && info->playlistHandles[index].inUse) {
            *list = &info->playlistHandles[index];
            return i;
        }
    }
    return -1;
}

int SlotOfTrack(const void* handle, sdaudio::SdTrackHandle** track)
{
    for (int i = 0; i < kDeviceSlots; ++i) {
        sdaudio::CSdAudioInfo* info = Devices().slots[i].sdInfo;
        if (info == nullptr || handle == nullptr)
            continue;
        size_t index = 0;
        if (Within(handle, info->trackHandles, &index)) {
            // The address belongs to this array alone, so a handle no longer in use ends the
            // search at once.
            if (!info->trackHandles[index].inUse)
                return -1;
            *track = &info->trackHandles[index];
            return i;
        }
        for (sdaudio::SdPlaylist& playlist : info->playlists) {
            if (Within(handle, playlist.entries, &index)) {
                const sdaudio::SdEntryHandle& entry = playlist.entries[index];
                // An entry leads to its track only while both the entry and that track handle are
                // in use.
                if (!entry.inUse || entry.track == nullptr || !entry.track->inUse)
                    return -1;
                *track = entry.track;
                return i;
            }
        }
    }
    return -1;
}

} // namespace cardplug
