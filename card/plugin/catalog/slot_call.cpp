#include "card/plugin/catalog/slot_call.h"

#include "card/plugin/sdaudio/sd_audio_info.h"

namespace cardplug {

bool ReaderBusy() { return TrackReaderStateWord() != kReaderIdle; }

CardLock::CardLock(DeviceSlot& slot) : slot_(slot), held_(LockCard(slot)) {}

CardLock::~CardLock()
{
    if (held_)
        UnlockCard(slot_);
}

namespace {

uint32_t ReadChecks(const DeviceSlot& s)
{
    if (s.info.drive == 0)
        return kPdNoCard;
    if (s.damaged || s.sdInfo == nullptr || !HasPlaylistManager(s.info.drive))
        return kPdNotPrepared;
    return 0;
}

uint32_t ChangeChecks(DeviceSlot& s)
{
    if (s.info.drive == 0)
        return kPdNoCard;
    if (s.damaged || s.sdInfo == nullptr)
        return kPdNotPrepared;
    if (Devices().changeChecking && CardChangedSinceLoad(s))
        return kPdCardChanged;
    if (const uint32_t state = CardState(s))
        return state;
    if (!HasPlaylistManager(s.info.drive))
        return kPdNotPrepared;
    // Room for new copies of the three management files beside the old ones.
    uint64_t usable = 0, total = 0, cluster = 0;
    return CardCapacity(s.info.drive, &usable, &total, &cluster);
}

uint32_t DeviceChecks(DeviceSlot& s, bool damageTest, bool toRead)
{
    if ((damageTest && s.damaged) || s.sdInfo == nullptr)
        return kPdNotPrepared;
    if (const uint32_t state = CardState(s))
        return toRead ? uint32_t(kPdNoCard) : state;
    return HasPlaylistManager(s.info.drive) ? 0u : uint32_t(kPdNotPrepared);
}

} // namespace

SlotCall::SlotCall(SlotChecks checks, const PD_DeviceInfo* device) : SlotCall(checks) { Check(SlotOfDevice(device)); }

SlotCall::SlotCall(SlotChecks checks, const void* list, sdaudio::SdPlaylistHandle** out) : SlotCall(checks)
{
    Check(SlotOfList(list, out));
}

SlotCall::SlotCall(SlotChecks checks, const void* track, sdaudio::SdTrackHandle** out) : SlotCall(checks)
{
    Check(SlotOfTrack(track, out));
}

void SlotCall::Check(int slot)
{
    slot_ = slot;
    if (slot < 0) {
        result_ = kPdBadDevice;
        return;
    }
    DeviceSlot& s = Device();
    switch (checks_) {
    case SlotChecks::kResolve:
        result_ = s.sdInfo == nullptr ? uint32_t(kPdBadDevice) : 0u;
        break;
    case SlotChecks::kRead:
        result_ = ReadChecks(s);
        break;
    case SlotChecks::kChange:
        result_ = ChangeChecks(s);
        break;
    case SlotChecks::kDevice:
        result_ = DeviceChecks(s, true, false);
        break;
    case SlotChecks::kDeviceAnyState:
        result_ = DeviceChecks(s, false, false);
        break;
    case SlotChecks::kDeviceToRead:
        result_ = DeviceChecks(s, true, true);
        break;
    }
}

uint32_t SlotCall::LockCard()
{
    if (!card_)
        card_.emplace(Device());
    return card_->Held() ? 0u : uint32_t(kPdLockFailed);
}

uint32_t SlotCall::Save() const { return SaveSlot(slot_); }

uint32_t SaveSlot(int slot)
{
    DeviceSlot& s = Devices().slots[slot];
    if (sdaudio::SdAudioInfoSave(s.sdInfo, s.info.drive) != sdaudio::kSdInfoOk)
        return kPdSaveFailed;
    RecordLoadedState(s);
    return 0;
}

} // namespace cardplug
