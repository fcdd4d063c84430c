// The track extras table: what a card track carries besides its audio (attributes, pictures, private
// files, text files, time) and the suspension of the device monitor. Changing slots lock the card and
// save the management information before they return.
#include "card/plugin/extras/track_extras.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "card/plugin/catalog/catalog_interface.h"
#include "card/plugin/catalog/slot_call.h"
#include "card/plugin/extras/track_copies.h"
#include "card/plugin/device/device_monitor.h"
#include "card/plugin/device/device_table.h"
#include "card/plugin/sdaudio/management_functions.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/picture_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "card/plugin/transfer/file_helpers.h"
#include "card/plugin/transfer/progress_reporter.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

namespace cardplug {

namespace {

using sdaudio::CSdAudioInfo;
using sdaudio::SdTrackHandle;

// The flag is 0 or 1 and the kind 0 to 2; both are checked before the track is resolved, so a bad
// argument gets its own code even when the track is bad too.
uint32_t SetTrackAttribute(PD_Handle track, uint32_t flag, uint32_t kind)
{
    if (ReaderBusy())
        return kPdBusy;
    if (flag > 1)
        return kPdBadAttributeFlag;
    if (kind > 2)
        return kPdBadAttributeKind;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kDeviceAnyState, track, &t);
    if (call.Result() != 0)
        return call.Result();
    // The lock comes before the first change and the save last. A refused lock leaves the track as
    // it was, and the result of the save is the result of the call.
    if (const uint32_t rc = call.LockCard())
        return rc;
    if (sdaudio::SetTrackAttributes(call.Info(), t, flag, kind) != sdaudio::kSdOk)
        return kPdBadDevice;
    return call.Save();
}

// Fills one record for each picture slot from 0 to count - 1. The first slot that cannot be read
// ends the call with kPdBadDevice, and the records before it are already written, so the array is
// valid only when the result is 0.
uint32_t GetTrackPictureList(PD_Handle track, uint32_t count, PD_PictureRecord* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kResolve, track, &t);
    if (call.Result() != 0)
        return call.Result();
    for (uint32_t i = 0; i < count; ++i) {
        void* slotHandle = nullptr;
        sdaudio::SdaPictureInfo info;
        uint32_t uses = 0;
        if (sdaudio::SDA_GetPictureSlot(t, i, &slotHandle) != 0 || sdaudio::SDA_GetPictureInfo(slotHandle, &info) != 0 ||
            sdaudio::SDA_GetPictureUses(slotHandle, &uses) != 0)
            return kPdBadDevice;
        PD_PictureRecord& r = out[i];
        r.words[0] = info.number;
        r.words[1] = info.display1;
        r.words[2] = info.display2;
        r.words[3] = info.display3;
        r.words[4] = info.display4;
        r.words[6] = info.size;
        r.words[7] = 0;
        r.words[8] = uses;
        r.words[9] = info.availability;
    }
    return 0;
}

// The parts of a track: 0, or 32 when the track is unresolved or its parts cannot be read.
uint32_t PartsOf(PD_Handle track, std::vector<uint16_t>* parts)
{
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kResolve, track, &t);
    if (call.Result() != 0)
        return call.Result();
    // Whichever error the SD audio layer gives, callers see the one code kPdBadDevice.
    return sdaudio::TrackParts(call.Info(), t, parts) == sdaudio::kSdOk ? 0u : uint32_t(kPdBadDevice);
}

// The count is written only on success; on an error the caller's variable keeps its old value.
uint32_t GetTrackFileCount(PD_Handle track, uint32_t* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    std::vector<uint16_t> parts;
    if (const uint32_t rc = PartsOf(track, &parts))
        return rc;
    *out = uint32_t(parts.size());
    return 0;
}

// The caller's count must equal the number of parts exactly, so it is normally taken from
// GetTrackFileCount first. For a track of 3 parts, a count of 4 is refused just as 2 is, and
// nothing is written.
uint32_t GetTrackFileNumbers(PD_Handle track, uint32_t count, uint32_t* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    std::vector<uint16_t> parts;
    if (const uint32_t rc = PartsOf(track, &parts))
        return rc;
    if (count != parts.size())
        return kPdPartCountDiffers;
    std::copy(parts.begin(), parts.end(), out);
    return 0;
}

// The device monitor's suspension: the first one takes the table mutex and keeps it until the last
// resume, so the monitor and every other thread's control call wait. The count has a mutex of its own,
// made with the module, so the calls work whichever way the device layer was opened. Suspensions whose
// holder ended are over: the table went with the thread (the next one to take it owns it), and a count
// left behind would keep the next suspension from taking the table.
struct Suspension {
    // The mutex has a name, so a second CreateMutexA with that name opens the same object, while
    // the count and the holder belong to this copy of the module. FALSE leaves it unowned at the
    // start.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Suspend_Mutex_Object_Name");
    unsigned count = 0;
    HANDLE holder = nullptr; // the thread that holds the table for the suspensions, while count > 0
};
// The local static is built on the first call, so other initializers can use it whatever order
// they run in.
Suspension& Suspended()
{
    static Suspension suspension;
    return suspension;
}
// The comma expression calls Suspended() for its effect while the module's statics are
// initialized; the constant itself carries no information.
[[maybe_unused]] const bool kSuspensionMadeWithModule = (Suspended(), true);

// Under the suspend mutex.
void EndSuspensions(Suspension& s)
{
    s.count = 0;
    if (s.holder != nullptr)
        CloseHandle(s.holder);
    s.holder = nullptr;
}

// A thread handle is signalled once its thread has ended, so a wait of zero milliseconds asks
// whether the holder is gone without blocking. Both suspend and resume ask this before they trust
// the count.
void ForgetEndedHolder(Suspension& s)
{
    if (s.count > 0 && s.holder != nullptr && WaitForSingleObject(s.holder, 0) == WAIT_OBJECT_0)
        EndSuspensions(s);
}

uint32_t SuspendMonitor()
{
    if (ReaderBusy())
        return kPdBusy;
    Suspension& s = Suspended();
    WaitForSingleObject(s.mutex, INFINITE);
    ForgetEndedHolder(s);
    // Only the step from 0 to 1 takes the table; nested suspensions just raise the count. Two
    // suspensions therefore need two resumes before the table is released.
    if (s.count == 0) {
        HoldTable();
        // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Duplicating
        // it makes a real handle, which other threads can test in ForgetEndedHolder and which
        // EndSuspensions must close.
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &s.holder, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    ++s.count;
    ReleaseMutex(s.mutex);
    return 0;
}

// A resume without a suspension changes nothing and returns 0. The last resume belongs on the
// thread that made the first suspension, because that thread owns the table mutex.
uint32_t ResumeMonitor()
{
    Suspension& s = Suspended();
    WaitForSingleObject(s.mutex, INFINITE);
    ForgetEndedHolder(s);
    if (s.count > 0 && --s.count == 0) {
        ReleaseTable();
        EndSuspensions(s);
    }
    ReleaseMutex(s.mutex);
    return 0;
}

// External access: another program uses the card directly between Begin and End. The end hands the card
// back to a watcher thread, which records the card's files afresh, reloads the management information and
// tells the host that the card's contents changed.
struct ExternalAccess {
    int slot = -1;
    unsigned drive = 0;
    // Set by EndExternalAccess to wake the watcher.
    HANDLE end = nullptr;
    // Set by the watcher once it has woken; from then on it uses neither event, so both can be
    // closed.
    HANDLE done = nullptr;
    // The value of g_accessLevel when the access began, which pairs each end with its begin.
    unsigned level = 0;
    bool inUse = false;
};
// Indexed by device slot, so a slot has at most one open access.
ExternalAccess g_access[kDeviceSlots]; // under the suspend mutex
unsigned g_accessLevel = 0;

DWORD WINAPI ExternalAccessWatcher(void* raw)
{
    // The watcher owns the heap copy it is given. It works from a copy on its stack, because the
    // entry in g_access is cleared as soon as the access ends.
    const ExternalAccess record = *static_cast<ExternalAccess*>(raw);
    delete static_cast<ExternalAccess*>(raw);
    WaitForSingleObject(record.end, INFINITE);
    // Signalled before the slow work, so EndExternalAccess does not wait for the reload. That
    // matters because the ending thread may itself hold the table through a suspension, and the
    // watcher needs the table below.
    SetEvent(record.done);
    // The callback mutex before the table mutex, as the other watchers take them.
    HANDLE callbackMutex = CreateMutexA(nullptr, FALSE, kCallbackMutexName);
    if (callbackMutex != nullptr)
        WaitForSingleObject(callbackMutex, INFINITE);
    // Stays 0 when the slot no longer has the drive it had at the start; then nothing is reloaded
    // and nothing is announced.
    unsigned drive = 0;
    {
        // The inner scope gives the table back before the event is announced, so the host is not
        // called with the table held by this thread.
        TableLock lock;
        DeviceSlot& s = Devices().slots[record.slot];
        if (s.info.drive == record.drive) {
            CardFilesChanged(record.slot, true);
            ReloadCard(record.slot);
            drive = s.info.drive;
        }
    }
    if (drive != 0)
        AnnounceCardEvent(record.slot, kCardChanged, drive);
    if (callbackMutex != nullptr) {
        ReleaseMutex(callbackMutex);
        CloseHandle(callbackMutex);
    }
    return 0;
}

// Accesses nest. Beginning on drive 5 and then drive 6 stores levels 0 and 1 and leaves
// g_accessLevel at 2; the first end brings it to 1 and closes drive 6, the second to 0 and closes
// drive 5. A second begin on a drive already open raises the level without a new record, so its
// end closes none.
uint32_t BeginExternalAccess(uint32_t drive)
{
    if (ReaderBusy())
        return kPdBusy;
    Suspension& s = Suspended();
    WaitForSingleObject(s.mutex, INFINITE);
    // At level 0 no access is open, so leftover records can be cleared.
    if (g_accessLevel == 0) {
        for (ExternalAccess& a : g_access)
            a = ExternalAccess{};
    }
    int slot = -1;
    {
        TableLock lock;
        // The loop stops at the first slot with the drive; drive 0 matches no slot.
        for (int i = 0; i < kDeviceSlots && slot < 0; ++i)
            slot = Devices().slots[i].info.drive == drive && drive != 0 ? i : -1;
    }
    uint32_t rc = 0;
    if (slot >= 0 && !g_access[slot].inUse) {
        ExternalAccess& a = g_access[slot];
        // Both events are manual-reset and start unsignalled, so a signal set before the other
        // side waits is not lost. The record takes the level before it is raised below.
        a = ExternalAccess{slot, drive, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                           CreateEventA(nullptr, TRUE, FALSE, nullptr), g_accessLevel, true};
        HANDLE thread = nullptr;
        if (a.end != nullptr && a.done != nullptr)
            thread = CreateThread(nullptr, 0, &ExternalAccessWatcher, new ExternalAccess(a), 0, nullptr);
        if (thread == nullptr) {
            for (HANDLE h : {a.end, a.done}) {
                if (h != nullptr)
                    CloseHandle(h);
            }
            a = ExternalAccess{};
            rc = 4;
        } else {
            // Closing the handle does not end the thread; the watcher runs on by itself.
            CloseHandle(thread);
        }
    }
    if (slot >= 0 && rc == 0)
        ++g_accessLevel;
    ReleaseMutex(s.mutex);
    return rc;
}

uint32_t EndExternalAccess()
{
    Suspension& s = Suspended();
    WaitForSingleObject(s.mutex, INFINITE);
    if (g_accessLevel > 0) {
        // Lowered first, so that it equals the level stored by the matching begin.
        --g_accessLevel;
        for (ExternalAccess& a : g_access) {
            if (!a.inUse || a.level != g_accessLevel)
                continue;
            SetEvent(a.end);
            // The watcher must have finished waiting on the end event before the handles are
            // closed under it.
            WaitForSingleObject(a.done, INFINITE);
            CloseHandle(a.end);
            CloseHandle(a.done);
            a = ExternalAccess{};
        }
    }
    ReleaseMutex(s.mutex);
    return 0;
}

// Tracks are searched in list order and the first one with the number among its parts wins. A
// track without a handle or with unreadable parts is passed over, so one bad track does not stop
// the search.
uint32_t FindTrackOfFile(PD_DeviceInfo* device, uint32_t number, PD_Handle* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    if (number == 0 || number > 999)
        return kPdNoSuchFile;
    SlotCall call(SlotChecks::kResolve, device);
    if (call.Result() != 0)
        return call.Result();
    CSdAudioInfo* info = call.Info();
    for (unsigned i = 0; i < info->trackCount; ++i) {
        SdTrackHandle* t = info->tracks[i].handle;
        std::vector<uint16_t> parts;
        if (t == nullptr || sdaudio::TrackParts(info, t, &parts) != sdaudio::kSdOk)
            continue;
        if (std::find(parts.begin(), parts.end(), number) != parts.end()) {
            *out = t;
            return 0;
        }
    }
    return kPdNoSuchFile;
}

uint32_t DeleteTrackPrivateFiles(PD_DeviceInfo* device, uint32_t count, const uint32_t* numbers)
{
    if (ReaderBusy())
        return kPdBusy;
    // An empty list succeeds before the pointer is looked at, so a null list is an error only with
    // a count above 0.
    if (count == 0)
        return 0;
    if (numbers == nullptr)
        return kPdNoSuchFile;
    SlotCall call(SlotChecks::kDevice, device);
    if (call.Result() != 0)
        return call.Result();
    if (const uint32_t rc = call.LockCard())
        return rc;
    std::vector<uint16_t> list;
    for (uint32_t i = 0; i < count; ++i)
        list.push_back(uint16_t(numbers[i]));
    DeletePrivateFiles(call.Drive(), list.data(), unsigned(list.size()));
    return 0;
}

// Releases one use of each named picture; pictures no track uses any more leave the picture manager,
// and their files go once the management information without them is saved.
uint32_t DeleteTrackPictures(PD_DeviceInfo* device, uint32_t count, const PD_PictureRecord* pictures)
{
    if (ReaderBusy())
        return kPdBusy;
    if (count == 0)
        return 0;
    if (pictures == nullptr)
        return kPdNoPictureRecords;
    SlotCall call(SlotChecks::kDevice, device);
    if (call.Result() != 0)
        return call.Result();
    if (const uint32_t rc = call.LockCard())
        return rc;
    std::unique_ptr<ProgressReporter> progress;
    const ProgressTarget& target = ExtrasProgress();
    if (target.callback != nullptr) {
        // A reporter that cannot start ends the call while the pictures are still untouched.
        if (const uint32_t rc = ProgressReporter::Start(target.callback, target.user, 1, 1, 1, &progress))
            return rc;
    }
    // Each number is kept once, so a picture listed twice loses one use: 7, 7, 9 becomes 7, 9.
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < count; ++i) {
        if (std::find(numbers.begin(), numbers.end(), pictures[i].words[0]) == numbers.end())
            numbers.push_back(pictures[i].words[0]);
    }
    CSdAudioInfo* info = call.Info();
    std::vector<uint32_t> unused;
    for (size_t k = 0; k < numbers.size(); ++k) {
        void* picture = nullptr;
        uint32_t uses = 1;
        // The steps depend on each other and stop at the first failure. Only a picture whose uses
        // have dropped to 0 and which has left the manager is put on the list for file deletion;
        // one still in use keeps its files.
        if (sdaudio::SDA_GetPicture(info, numbers[k], &picture) == 0 &&
            sdaudio::SDA_ReleasePictureUse(info, picture) == 0 && sdaudio::SDA_GetPictureUses(picture, &uses) == 0 &&
            uses == 0 && sdaudio::SDA_DeletePicture(info, picture) == 0)
            unused.push_back(numbers[k]);
        if (progress)
            progress->PhaseDone(unsigned((k + 1) * 40 / numbers.size()));
    }
    // Saved before any file is deleted. If the save fails the files stay, so the information still
    // on the card does not name pictures whose files are gone.
    const uint32_t saved = call.Save();
    if (saved == 0) {
        for (size_t l = 0; l < unused.size(); ++l) {
            DeletePictureFiles(call.Drive(), unused[l]);
            // File deletion runs from 60 to 100: two unused pictures report 80 and 100.
            if (progress)
                progress->PhaseDone(unsigned(60 + (l + 1) * 40 / unused.size()));
        }
    }
    if (progress)
        progress->Stop();
    return saved;
}

// Gives 2 when the track cannot be read, 1 when each part has its text file but no audio file and
// no picture file was found, and 0 otherwise.
uint32_t CheckTrackFiles(PD_Handle track, uint8_t* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    *out = 2;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kResolve, track, &t);
    std::vector<uint16_t> parts;
    if (call.Result() != 0 || sdaudio::TrackParts(call.Info(), t, &parts) != sdaudio::kSdOk)
        return kPdBadDevice;
    const unsigned drive = call.Drive();
    bool textOnly = true;
    for (uint16_t n : parts) {
        char text[64];
        // Drive 1 is A, so drive 5 gives E, and part 7 gives STKI007.SDT.
        std::snprintf(text, sizeof text, "%c:\\SD_AUDIO\\SD_ADEXT\\STKI%03u.SDT", char('@' + drive), unsigned(n));
        textOnly = textOnly && GetFileAttributesA(text) != INVALID_FILE_ATTRIBUTES &&
                   GetFileAttributesA(sdaudio::AudioObjectPath(drive, n).c_str()) == INVALID_FILE_ATTRIBUTES;
    }
    uint32_t pictures = 0;
    sdaudio::SDA_GetPictureCount(t, &pictures);
    // One picture file found settles the answer and ends the loop. A slot that cannot be read is
    // skipped and leaves the answer alone.
    for (uint32_t i = 0; i < pictures && textOnly; ++i) {
        void* slotHandle = nullptr;
        sdaudio::SdaPictureInfo info;
        if (sdaudio::SDA_GetPictureSlot(t, i, &slotHandle) == 0 && sdaudio::SDA_GetPictureInfo(slotHandle, &info) == 0)
            textOnly = GetFileAttributesA(sdaudio::PictureObjectPath(drive, info.number, "JPG").c_str()) ==
                       INVALID_FILE_ATTRIBUTES;
    }
    *out = textOnly ? 1 : 0;
    return 0;
}

uint32_t SetProgressCallback(PD_ProgressCallback callback, uintptr_t user)
{
    if (ReaderBusy())
        return kPdBusy;
    // The copies read the target under the same mutex, so callback and user word change together
    // and not in the middle of a copy. A null callback turns reporting off.
    TableLock lock;
    ExtrasProgress() = ProgressTarget{callback, user};
    return 0;
}

uint32_t SetTrackTime(PD_Handle track, uint32_t timeMs)
{
    if (ReaderBusy())
        return kPdBusy;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kChange, track, &t);
    if (call.Result() != 0)
        return call.Result();
    // A refused change returns before the save, so nothing is written for it.
    if (sdaudio::SetTrackTime(call.Info(), t, timeMs) != sdaudio::kSdOk)
        return kPdBadDevice;
    return call.Save();
}

} // namespace

// These share the one suspension count with the table's entries, so a suspension made through
// either can be resumed through the other.
uint32_t SuspendDeviceMonitor() { return SuspendMonitor(); }
uint32_t ResumeDeviceMonitor() { return ResumeMonitor(); }

const TrackExtrasControlInterface& TrackExtrasControl()
{
    const CatalogControlInterface& catalog = CatalogControl();
    // The entries are matched to the interface's fields by position, so their order must follow
    // its declaration. The table is built once, on the first call, and reuses the catalog's own
    // functions for track information, attributes and picture count.
    static const TrackExtrasControlInterface table = {
        catalog.GetTrackInfo,
        catalog.GetTrackAttributes,
        SetTrackAttribute,
        catalog.GetTrackPictureCount,
        GetTrackPictureList,
        GetTrackFileCount,
        GetTrackFileNumbers,
        SuspendMonitor,
        ResumeMonitor,
        BeginExternalAccess,
        EndExternalAccess,
        FindTrackOfFile,
        ExportTrackPrivateFile,
        ExportTrackPictures,
        ImportTrackPrivateFile,
        AddTrackPictures,
        DeleteTrackPrivateFiles,
        DeleteTrackPictures,
        CheckTrackFiles,
        SetProgressCallback,
        SetTrackTime,
    };
    return table;
}

} // namespace cardplug
