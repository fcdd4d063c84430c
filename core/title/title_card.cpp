// Card playlists: a title of kind 3 stands for a playlist of a memory card's SD-Audio catalogue, a title
// of kind 2 for the card's list of all tracks. Their package path is a card reference naming the device
// and the playlist's place among the card's playlists. Every call runs on the GUI thread; the card
// plug-in serialises its own work.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/events/card_catalog.h"
#include "core/events/card_references.h"
#include "core/events/card_texts.h"
#include "core/title/zov_title.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"

namespace zov {
namespace {

constexpr size_t kPlaylistTextSize = 200;
// The most entries a playlist of the SD-Audio layout holds.
constexpr size_t kCardPlaylistEntries = 99;

struct PlaylistText {
    std::array<uint8_t, kPlaylistTextSize> bytes{};
    uint8_t code1 = 0;
    uint8_t code2 = 0;
};

// The romanized name from offset 0 and the name after it (in double-byte characters, the only ones the
// card takes there), each with its terminating 0; a text that does not fit is left out (a zero byte, two
// for the name) and its code stays 0.
PlaylistText BuildPlaylistText(const std::string& romanizedName, const std::string& shiftJisName)
{
    const std::string name = CardDoubleByteText(shiftJisName);
    PlaylistText record;
    size_t first = 0;
    if (!romanizedName.empty() && romanizedName.size() + 1 < kPlaylistTextSize) {
        std::memcpy(record.bytes.data(), romanizedName.data(), romanizedName.size());
        first = romanizedName.size();
        record.code1 = kSingleByteCode;
    }
    if (!name.empty() && first + name.size() + 3 < kPlaylistTextSize) {
        std::memcpy(record.bytes.data() + first + 1, name.data(), name.size());
        record.code2 = kShiftJisCode;
    }
    return record;
}

// The track handles of a playlist's entries, in order.
HRESULT EntriesOf(const CardCatalog& card, PD_Handle playlist, std::vector<PD_Handle>& tracks)
{
    uint32_t count = 0;
    if (const uint32_t code = card.catalog->GetPlaylistTrackCount(playlist, &count); code != 0)
        return CardResult(code);
    tracks.clear();
    for (uint32_t i = 1; i <= count; ++i) {
        PD_Handle entry = nullptr;
        PD_Handle track = nullptr;
        if (const uint32_t code = card.catalog->GetPlaylistTrack(playlist, i, &entry); code != 0)
            return CardResult(code);
        if (const uint32_t code = card.catalog->ResolveTrackEntry(entry, &track); code != 0)
            return CardResult(code);
        tracks.push_back(track);
    }
    return S_OK;
}

// Takes `count` entries out of the playlist, starting at the 1-based place `from`.
HRESULT RemoveEntries(const CardCatalog& card, PD_Handle playlist, uint32_t from, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        PD_Handle entry = nullptr;
        if (const uint32_t code = card.catalog->GetPlaylistTrack(playlist, from, &entry); code != 0)
            return CardResult(code);
        if (const uint32_t code = card.catalog->DeleteCardTrack(entry); code != 0)
            return CardResult(code);
    }
    return S_OK;
}

// Makes the playlist hold `wanted` in order, keeping the entries it already holds in front. The new
// entries go in before the old ones are taken out, so a refusal on the way never leaves the playlist
// empty: a refused insert takes out what was inserted and leaves the old entries as they were. When old
// and new entries together would not fit, each old entry goes right after its replacement came in.
HRESULT RewritePlaylist(const CardCatalog& card, PD_Handle playlist, const std::vector<PD_Handle>& wanted)
{
    std::vector<PD_Handle> present;
    if (const HRESULT result = EntriesOf(card, playlist, present); result != S_OK)
        return result;
    size_t kept = 0;
    while (kept < present.size() && kept < wanted.size() && present[kept] == wanted[kept])
        ++kept;
    const size_t added = wanted.size() - kept;
    const size_t old = present.size() - kept;
    if (present.size() + added <= kCardPlaylistEntries) {
        for (size_t k = 0; k < added; ++k) {
            const auto place = static_cast<uint32_t>(kept + k + 1);
            if (const uint32_t code = card.catalog->InsertPlaylistTrack(playlist, wanted[kept + k], place); code != 0) {
                RemoveEntries(card, playlist, static_cast<uint32_t>(kept + 1), k);
                return CardResult(code);
            }
        }
        return RemoveEntries(card, playlist, static_cast<uint32_t>(wanted.size() + 1), old);
    }
    for (size_t k = 0; k < added; ++k) {
        const auto place = static_cast<uint32_t>(kept + k + 1);
        if (const uint32_t code = card.catalog->InsertPlaylistTrack(playlist, wanted[kept + k], place); code != 0)
            return CardResult(code);
        if (k < old) {
            if (const HRESULT result = RemoveEntries(card, playlist, place + 1, 1); result != S_OK)
                return result;
        }
    }
    return old > added ? RemoveEntries(card, playlist, static_cast<uint32_t>(wanted.size() + 1), old - added) : S_OK;
}

}  // namespace

HRESULT CZovTitle::UpdateOnCardDefault()
{
    return UpdateOnCard(0);
}

HRESULT CZovTitle::UpdateOnCard(int32_t updateTexts)
{
    if (kind_ != kCardTrackList && kind_ != kCardPlaylist)
        return E_FAIL;
    uint32_t device = 0;
    uint32_t playlist = 0;
    if (!IsCardUrl(packagePath_) || !ParseCardUrl(packagePath_, &device, &playlist))
        return E_INVALIDARG;
    return SynchroniseWithCard(device, playlist, updateTexts, false);
}

HRESULT CZovTitle::CreateOnCardDefault(int32_t device)
{
    return CreateOnCard(device, 0);
}

HRESULT CZovTitle::CreateOnCard(int32_t device, int32_t updateTexts)
{
    if (kind_ != kCardPlaylist)
        return E_FAIL;
    CardCatalog card;
    if (const HRESULT result = OpenCardCatalog(static_cast<uint32_t>(device), card); result != S_OK)
        return result;
    uint32_t count = 0;
    if (const uint32_t code = card.catalog->GetPlaylistCount(card.info, &count); code != 0)
        return CardResult(code);
    PD_Handle created = nullptr;
    if (const uint32_t code = card.catalog->CreatePlaylist(card.info, count + 1, &created); code != 0)
        return CardResult(code);
    const CompactText previous = packagePath_;
    char reference[kCardUrlBufferSize];
    packagePath_ = FormatCardUrl(reference, static_cast<uint32_t>(device), count + 1);
    NoteCardPlaylist();
    const HRESULT result = SynchroniseWithCard(static_cast<uint32_t>(device), count + 1, updateTexts, true);
    // A playlist removed again because its name was refused is no longer this title's.
    PD_Handle stillThere = nullptr;
    if (result != S_OK && CardPlaylistHandle(card, count + 1, &stillThere) != S_OK) {
        packagePath_ = previous;
        NoteCardPlaylist();
    }
    return result;
}

HRESULT CZovTitle::SynchroniseWithCard(uint32_t device, uint32_t playlist, int32_t updateTexts, bool created)
{
    CardCatalog card;
    if (const HRESULT result = OpenCardCatalog(device, card); result != S_OK)
        return result;
    PD_Handle list = nullptr;
    const HRESULT found =
        kind_ == kCardPlaylist ? CardPlaylistHandle(card, playlist, &list) : CardCatalogueHandle(card, &list);
    if (found != S_OK)
        return found;

    const PlaylistText text =
        BuildPlaylistText(TextOf<ITitle>(this, &ITitle::GetRomanizedName), TextOf<ITitle>(this, &ITitle::GetName));
    if (const uint32_t code =
            card.catalog->SetPlaylistText(list, kPlaylistTextSize, text.bytes.data(), text.code1, text.code2);
        code != 0) {
        // Only a playlist this call made is removed again; an existing one keeps its name and entries.
        uint32_t entries = 0;
        if (created && card.catalog->GetPlaylistTrackCount(list, &entries) == 0 && entries == 0 &&
            card.catalog->DeletePlaylist(list) == 0)
            CardItemDeleted(device, CardItem::kPlaylist, playlist);
        return CardResult(code);
    }

    // The title's tracks that live on this card, in play order.
    std::vector<ITrack*> onCard;
    std::vector<PD_Handle> wanted;
    for (ITrack* track : orders_.Active()) {
        uint32_t trackDevice = 0;
        uint32_t number = 0;
        const std::string reference = TextOf(track, &ITrack::GetAudioCel);
        if (!IsCardUrl(reference) || !ParseCardUrl(reference, &trackDevice, &number) || trackDevice != device)
            continue;
        onCard.push_back(track);
        if (kind_ != kCardPlaylist)
            continue;
        PD_Handle handle = nullptr;
        if (const HRESULT result = CardTrackHandle(card, number, &handle); result != S_OK)
            return result;
        wanted.push_back(handle);
    }
    if (kind_ == kCardPlaylist) {
        if (const HRESULT result = RewritePlaylist(card, list, wanted); result != S_OK)
            return result;
    }
    HRESULT remembered = S_OK;
    if (updateTexts != 0) {
        for (ITrack* track : onCard) {
            if (const HRESULT result = track->UpdateCardText(); result != S_OK)
                remembered = result;
        }
    }
    return remembered;
}

HRESULT CZovTitle::DeleteCardPlaylist()
{
    uint32_t device = 0;
    uint32_t playlist = 0;
    if (!IsCardUrl(packagePath_) || !ParseCardUrl(packagePath_, &device, &playlist))
        return E_INVALIDARG;
    CardCatalog card;
    if (const HRESULT result = OpenCardCatalog(device, card); result != S_OK)
        return result;
    PD_Handle list = nullptr;
    HRESULT result = CardPlaylistHandle(card, playlist, &list);
    if (result == S_OK)
        result = CardResult(card.catalog->DeletePlaylist(list));
    // The playlists after it move up one place; its other holders name none any more.
    if (result == S_OK)
        CardItemDeleted(device, CardItem::kPlaylist, playlist);
    packagePath_.clear();
    ForgetCardReference(packagePath_);
    return result;
}

}  // namespace zov
