// The catalog control table: the card's catalogue, its playlists, entries, track texts, attributes,
// information and pictures. Every changing slot saves the management information before it returns.
#include "card/plugin/catalog/catalog_interface.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "big_endian.h"
#include "card/plugin/catalog/slot_call.h"
#include "card/plugin/device/device_table.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/playlist_operations.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/text_records.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "card/plugin/sdaudio/track_text_store.h"
#include "platform/files/files.h"

struct PD_PictureReader {
    std::unique_ptr<sdaudio::PictureObjectReader> reader;
};

namespace cardplug {

namespace {

using sdaudio::CSdAudioInfo;
using sdaudio::SdPlaylistHandle;
using sdaudio::SdTrackHandle;

constexpr uint32_t kBadIndex = 672;
constexpr uint32_t kBadPosition = 674;
constexpr uint32_t kBadSize = 676;
constexpr uint32_t kBadCode1 = 678;
constexpr uint32_t kBadCode2 = 680;
constexpr uint32_t kNullFlag = 686;
constexpr uint32_t kNullKind = 688;
constexpr uint32_t kTooManyPlaylists = 690;
constexpr uint32_t kNullTrack = 694;
constexpr uint32_t kPlaylistFull = 696;
constexpr uint32_t kCatalogueAsPlaylist = 698;

// The current list of MoveTrackEntry.
std::atomic<void*> g_currentList{nullptr};

uint32_t GetCatalog(PD_DeviceInfo* device, PD_Handle* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SlotCall call(SlotChecks::kRead, device);
    if (call.Result() != 0)
        return call.Result();
    *out = &call.Info()->catalogue;
    return 0;
}

uint32_t GetPlaylistCount(PD_DeviceInfo* device, uint32_t* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SlotCall call(SlotChecks::kRead, device);
    if (call.Result() != 0)
        return call.Result();
    *out = call.Info()->playlistCount;
    return 0;
}

uint32_t GetPlaylist(PD_DeviceInfo* device, uint32_t index, PD_Handle* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SlotCall call(SlotChecks::kRead, device);
    if (call.Result() != 0)
        return call.Result();
    SdPlaylistHandle* h = sdaudio::PlaylistHandleByNumber(call.Info(), index);
    if (h == nullptr)
        return kBadIndex;
    *out = h;
    return 0;
}

uint32_t SelectCatalog(PD_Handle list)
{
    g_currentList = list;
    return 0;
}

uint32_t CreatePlaylist(PD_DeviceInfo* device, uint32_t position, PD_Handle* out)
{
    if (ReaderBusy())
        return kPdBusy;
    if (out == nullptr)
        return kPdNullArgument;
    SlotCall call(SlotChecks::kChange, device);
    if (call.Result() != 0)
        return call.Result();
    CSdAudioInfo* info = call.Info();
    if (position < 1 || position > info->playlistCount + 1u)
        return kBadIndex;
    SdPlaylistHandle* h = nullptr;
    const int rc = sdaudio::CreatePlaylist(info, &h);
    if (rc == sdaudio::kSdPlaylistRange)
        return kTooManyPlaylists;
    if (rc != sdaudio::kSdOk)
        return kPdBadDevice;
    if (position != info->playlistCount && sdaudio::MovePlaylist(info, h, position) != sdaudio::kSdOk)
        return kPdBadDevice;
    *out = h;
    return call.Save();
}

uint32_t MovePlaylist(PD_Handle playlist, uint32_t position)
{
    if (ReaderBusy())
        return kPdBusy;
    SdPlaylistHandle* h = nullptr;
    SlotCall call(SlotChecks::kChange, playlist, &h);
    if (call.Result() != 0)
        return call.Result();
    if (h->number == 0)
        return kPdBadDevice;
    if (sdaudio::MovePlaylist(h->owner, h, position) != sdaudio::kSdOk)
        return kBadPosition;
    return call.Save();
}

uint32_t DeletePlaylist(PD_Handle playlist)
{
    if (ReaderBusy())
        return kPdBusy;
    SdPlaylistHandle* h = nullptr;
    SlotCall call(SlotChecks::kChange, playlist, &h);
    if (call.Result() != 0)
        return call.Result();
    if (h->number == 0 || sdaudio::DeletePlaylist(h->owner, h) != sdaudio::kSdOk)
        return kPdBadDevice;
    return call.Save();
}

uint32_t GetPlaylistText(PD_Handle list, uint32_t size, uint8_t* text, uint8_t* code, uint8_t* code2)
{
    if (text == nullptr)
        return kPdNullArgument;
    if (code == nullptr)
        return kBadCode1;
    if (code2 == nullptr)
        return kBadCode2;
    if (size != sdaudio::kNameFieldSize)
        return kBadSize;
    SdPlaylistHandle* h = nullptr;
    SlotCall call(SlotChecks::kRead, list, &h);
    if (call.Result() != 0)
        return call.Result();
    unsigned c1 = 0, c2 = 0;
    if (sdaudio::GetListName(h, &c1, &c2, text) != sdaudio::kSdOk)
        return kPdBadDevice;
    *code = uint8_t(c1);
    *code2 = uint8_t(c2);
    return 0;
}

uint32_t SetPlaylistText(PD_Handle list, uint32_t size, const uint8_t* text, uint8_t code, uint8_t code2)
{
    if (ReaderBusy())
        return kPdBusy;
    if (text == nullptr)
        return kPdNullArgument;
    if (size != sdaudio::kNameFieldSize)
        return kBadSize;
    if (code > 3)
        return kBadCode1;
    if (code2 != 0 && code2 != 0x81)
        return kBadCode2;
    if (!sdaudio::NameFieldValid(text, size, code, code2))
        return kPdNullArgument;
    SdPlaylistHandle* h = nullptr;
    SlotCall call(SlotChecks::kChange, list, &h);
    if (call.Result() != 0)
        return call.Result();
    if (sdaudio::SetListName(h, code, code2, text) != sdaudio::kSdOk)
        return kPdBadDevice;
    return call.Save();
}

uint32_t GetPlaylistTrackCount(PD_Handle list, uint32_t* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SdPlaylistHandle* h = nullptr;
    SlotCall call(SlotChecks::kRead, list, &h);
    if (call.Result() != 0)
        return call.Result();
    *out = h->number == 0 ? h->owner->trackCount : sdaudio::PlaylistOf(h)->entryCount;
    return 0;
}

uint32_t GetPlaylistTrack(PD_Handle list, uint32_t index, PD_Handle* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SdPlaylistHandle* h = nullptr;
    SlotCall call(SlotChecks::kRead, list, &h);
    if (call.Result() != 0)
        return call.Result();
    if (h->number == 0) {
        SdTrackHandle* t = nullptr;
        if (sdaudio::TrackByOrdinal(h->owner, index, &t) != sdaudio::kSdOk)
            return kBadIndex;
        *out = t;
        return 0;
    }
    sdaudio::SdPlaylist* p = sdaudio::PlaylistOf(h);
    if (index < 1 || index > p->entryCount)
        return kBadIndex;
    *out = &p->entries[index - 1];
    return 0;
}

uint32_t InsertPlaylistTrack(PD_Handle playlist, PD_Handle track, uint32_t position)
{
    if (ReaderBusy())
        return kPdBusy;
    if (track == nullptr)
        return kNullTrack;
    SdPlaylistHandle* h = nullptr;
    SlotCall call(SlotChecks::kChange, playlist, &h);
    if (call.Result() != 0)
        return call.Result();
    SdTrackHandle* t = nullptr;
    if (SlotOfTrack(track, &t) != call.Slot())
        return kPdBadDevice;
    if (h->number == 0)
        return kCatalogueAsPlaylist;
    sdaudio::SdPlaylist* p = sdaudio::PlaylistOf(h);
    if (position < 1 || position > p->entryCount + 1u)
        return kBadIndex;
    if (p->entryCount >= sdaudio::kMaxPlaylistEntries)
        return kPlaylistFull;
    if (sdaudio::AppendToPlaylist(h, t) != sdaudio::kSdOk)
        return kPdBadDevice;
    if (position != p->entryCount &&
        sdaudio::MovePlaylistEntry(h, &p->entries[p->entryCount - 1], position) != sdaudio::kSdOk)
        return kBadIndex;
    return call.Save();
}

// The playlist that holds an entry handle, or null for a track handle.
SdPlaylistHandle* PlaylistOfEntry(CSdAudioInfo* info, const void* handle)
{
    for (unsigned n = 1; n <= info->playlistCount; ++n) {
        sdaudio::SdPlaylist& p = info->playlists[n - 1];
        const auto* begin = reinterpret_cast<const uint8_t*>(p.entries.data());
        const auto* q = static_cast<const uint8_t*>(handle);
        if (q >= begin && q < begin + sizeof(p.entries))
            return sdaudio::PlaylistHandleByNumber(info, n);
    }
    return nullptr;
}

uint32_t MoveTrackEntry(PD_Handle entry, uint32_t position)
{
    if (ReaderBusy())
        return kPdBusy;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kChange, entry, &t);
    if (call.Result() != 0)
        return call.Result();
    CSdAudioInfo* info = call.Info();
    SdPlaylistHandle* list = PlaylistOfEntry(info, entry);
    int rc = 0;
    if (list != nullptr)
        rc = sdaudio::MovePlaylistEntry(list, static_cast<sdaudio::SdEntryHandle*>(entry), position);
    else
        rc = sdaudio::MoveTrack(info, t, position);
    if (rc != sdaudio::kSdOk)
        return kBadPosition;
    return call.Save();
}

// An entry handle of a playlist removes the entry from that playlist; a track handle deletes the track
// from the card. The handle itself says which (a process-wide "current list" could make a playlist
// entry delete a card track).
uint32_t DeleteCardTrack(PD_Handle handle)
{
    if (ReaderBusy())
        return kPdBusy;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kChange, handle, &t);
    if (call.Result() != 0)
        return call.Result();
    DeviceSlot& s = call.Device();
    CSdAudioInfo* info = s.sdInfo;
    if (SdPlaylistHandle* list = PlaylistOfEntry(info, handle)) {
        if (sdaudio::RemoveFromPlaylist(list, static_cast<sdaudio::SdEntryHandle*>(handle)) != sdaudio::kSdOk)
            return kPdBadDevice;
        return call.Save();
    }
    std::vector<uint16_t> parts;
    if (sdaudio::TrackParts(info, t, &parts) != sdaudio::kSdOk)
        return kPdBadDevice;
    if (sdaudio::DeleteTrack(info, t) != sdaudio::kSdOk)
        return kPdBadDevice;
    // The audio objects go only once the catalogue without the track is on the card.
    if (const uint32_t rc = call.Save())
        return rc;
    sdaudio::DeleteAudioObjects(s.info.drive, unsigned(parts.size()), parts.data());
    for (uint16_t n : parts) {
        if (n >= 1 && n <= 999)
            s.aobSizes[n] = 0;
    }
    return 0;
}

uint32_t GetTrackText(PD_Handle track, uint32_t size, uint8_t* text, uint8_t* positions1, uint8_t* positions2,
                      uint8_t* code, uint8_t* code2)
{
    if (text == nullptr)
        return kPdNullArgument;
    if (size != sdaudio::kTrackTextSize)
        return kBadSize;
    if (positions1 == nullptr || positions2 == nullptr || code == nullptr || code2 == nullptr)
        return kPdNullArgument;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kRead, track, &t);
    if (call.Result() != 0)
        return call.Result();
    sdaudio::SdTrack* object = sdaudio::TrackOf(call.Info(), t);
    if (object == nullptr)
        return kPdBadDevice;
    const uint8_t* stored = object->entry + sdaudio::tkm::kText;
    std::memset(positions1, 0xFF, sdaudio::kTextItems);
    std::memset(positions2, 0xFF, sdaudio::kTextItems);
    std::memcpy(text, stored, size);
    // A zero byte marks that an item number right after it starts a double-byte text.
    bool afterZero = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = stored[i];
        if (b == 0) {
            afterZero = true;
            continue;
        }
        if (b >= 1 && b <= sdaudio::kTextItems) {
            if (afterZero)
                positions2[b - 1] = uint8_t(i - 1);
            else
                positions1[b - 1] = uint8_t(i);
            text[i] = 0;
        }
        afterZero = false;
    }
    *code = uint8_t(be::Load16(object->entry + sdaudio::tkm::kTextCode1));
    *code2 = uint8_t(be::Load16(object->entry + sdaudio::tkm::kTextCode2));
    return 0;
}

uint32_t SetTrackText(PD_Handle track, uint32_t size, const uint8_t* text, CatalogControlInterface::Positions p1,
                      CatalogControlInterface::Positions p2, uint8_t code, uint8_t code2)
{
    if (ReaderBusy())
        return kPdBusy;
    if (text == nullptr)
        return kPdNullArgument;
    if (size != sdaudio::kTrackTextSize)
        return kBadSize;
    if (code > 3)
        return kBadCode1;
    if (code2 != 0 && code2 != 0x81)
        return kBadCode2;
    if (!sdaudio::TrackTextValid(text, p1.offsets, p2.offsets, code, code2))
        return kPdNullArgument;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kChange, track, &t);
    if (call.Result() != 0)
        return call.Result();
    if (const int rc = sdaudio::PackAndStoreTrackText(t, text, p1.offsets, p2.offsets, code, code2))
        return uint32_t(rc);
    return call.Save();
}

uint32_t GetTrackPictureCount(PD_Handle track, uint32_t* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kResolve, track, &t);
    if (call.Result() != 0)
        return call.Result();
    sdaudio::SdTrack* object = sdaudio::TrackOf(call.Info(), t);
    if (object == nullptr)
        return kPdBadDevice;
    *out = object->pictureCount;
    return 0;
}

uint32_t GetTrackAttributes(PD_Handle track, uint32_t* flag, uint32_t* kind)
{
    if (flag == nullptr)
        return kNullFlag;
    if (kind == nullptr)
        return kNullKind;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kResolve, track, &t);
    if (call.Result() != 0)
        return call.Result();
    unsigned f = 0, v = 0;
    if (sdaudio::GetTrackAttributes(call.Info(), t, &f, &v) != sdaudio::kSdOk)
        return kPdBadDevice;
    *flag = f;
    *kind = v;
    return 0;
}

uint32_t GetTrackPicture(PD_Handle track, uint32_t index, PD_Handle* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kResolve, track, &t);
    if (call.Result() != 0)
        return call.Result();
    sdaudio::SdTrack* object = sdaudio::TrackOf(call.Info(), t);
    if (object == nullptr || index >= object->pictureCount)
        return kPdBadDevice;
    *out = &object->slots[index];
    return 0;
}

uint32_t GetTrackInfo(PD_Handle track, PD_TrackInfo* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kRead, track, &t);
    if (call.Result() != 0)
        return call.Result();
    DeviceSlot& s = call.Device();
    sdaudio::TrackCodingInfo coding;
    std::vector<uint16_t> parts;
    if (sdaudio::GetTrackCodingInfo(s.sdInfo, t, &coding) != sdaudio::kSdOk ||
        sdaudio::TrackParts(s.sdInfo, t, &parts) != sdaudio::kSdOk)
        return kPdBadDevice;
    *out = PD_TrackInfo{};
    out->trackTime = coding.timeMs;
    out->codingKind = coding.codingType;
    out->codingParameter = coding.codingParameter;
    out->samplingFrequency = coding.samplingFrequency;
    std::memcpy(out->isrc, coding.isrc, sizeof out->isrc);
    out->entryWord = coding.byte55;
    out->channels = coding.channels;
    bool allText = !parts.empty();
    for (uint16_t n : parts) {
        out->totalBytes += s.aobSizes[n];
        char path[64];
        std::snprintf(path, sizeof path, "%c:\\SD_AUDIO\\SD_ADEXT\\STKI%03u.SDT", char('@' + s.info.drive), unsigned(n));
        allText = allText && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }
    out->constantTwo = 2;
    out->textFiles = allText ? 1 : 0;
    return 0;
}

uint32_t ResolveTrackEntry(PD_Handle entry, PD_Handle* out)
{
    if (out == nullptr)
        return kPdNullArgument;
    SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kRead, entry, &t);
    if (call.Result() != 0)
        return call.Result();
    *out = t;
    return 0;
}

uint32_t OpenCardPicture(PD_Handle picture, PD_PictureReader** out)
{
    if (out == nullptr)
        return kPdNullArgument;
    TableLock lock;
    for (int slot = 0; slot < kDeviceSlots; ++slot) {
        CSdAudioInfo* info = Devices().slots[slot].sdInfo;
        if (info == nullptr)
            continue;
        for (unsigned t = 0; t < info->trackCount; ++t) {
            sdaudio::SdTrack& track = info->tracks[t];
            for (unsigned k = 0; k < track.pictureCount; ++k) {
                if (picture != &track.slots[k])
                    continue;
                auto reader = std::make_unique<PD_PictureReader>();
                if (sdaudio::PictureObjectReader::Open(Devices().slots[slot].info.drive,
                                                       track.slots[k].picture->number, &reader->reader) != 0)
                    return kPdNotPrepared;
                *out = reader.release();
                return 0;
            }
        }
    }
    return kPdBadDevice;
}

uint32_t ReadCardPicture(PD_PictureReader* reader, uint32_t size, uint32_t* count, uint8_t* buffer)
{
    if (count == nullptr || buffer == nullptr)
        return kPdNullArgument;
    if (reader == nullptr || !reader->reader)
        return kPdBadDevice;
    std::memset(buffer, 0, size);
    return reader->reader->Read(size, count, buffer) == 0 ? 0u : uint32_t(kPdNoCard);
}

uint32_t CloseCardPicture(PD_PictureReader* reader)
{
    delete reader;
    return 0;
}

uint32_t NotSupported() { return kPdNotSupported; }

} // namespace

const CatalogControlInterface& CatalogControl()
{
    static const CatalogControlInterface table = {
        GetCatalog,           GetPlaylistCount,  GetPlaylist,      SelectCatalog,     CreatePlaylist,
        MovePlaylist,         DeletePlaylist,    GetPlaylistText,  SetPlaylistText,   GetPlaylistTrackCount,
        GetPlaylistTrack,     NotSupported,      NotSupported,     NotSupported,      InsertPlaylistTrack,
        MoveTrackEntry,       DeleteCardTrack,   GetTrackText,     SetTrackText,      GetTrackPictureCount,
        GetTrackAttributes,   GetTrackPicture,   GetTrackInfo,     ResolveTrackEntry, NotSupported,
        NotSupported,         OpenCardPicture,   ReadCardPicture,  CloseCardPicture,
    };
    return table;
}

uint32_t SaveCatalog(int slot) { return SaveSlot(slot); }

} // namespace cardplug
