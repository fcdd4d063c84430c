// A track's work on its content: the texts and removal of a card track through the card plug-in's
// control tables, and the deletion of a library track's content file.
#include <cstring>
#include <string>
#include <vector>

#include "asp_operation.h"
#include "core/events/card_catalog.h"
#include "core/events/card_references.h"
#include "core/events/card_texts.h"
#include "core/events/card_services.h"
#include "core/track/zov_track.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "event_manager.h"
#include "package_registry.h"
#include "platform/files/files.h"
#include "platform/kernel/errors.h"
#include "zov_result.h"

namespace zov {
namespace {

constexpr size_t kCardTextSize = 256;
constexpr uint8_t kNoText = 0xFF;

struct CardTextRecord {
    uint8_t text[kCardTextSize] = {};
    CatalogControlInterface::Positions single{};
    CatalogControlInterface::Positions doubled{};
    uint8_t code1 = 0;
    uint8_t code2 = 0;
};

// Texts one after the other: single-byte texts as a 0 byte and the text, closed by one 0 byte; then
// double-byte texts as two 0 bytes and the text, closed by two 0 bytes. A text that does not fit is left
// out, its offset pointing where it would have been.
CardTextRecord BuildCardText(const std::string& romanizedName, const std::string& romanizedArtist,
                             const std::string& name, const std::string& artist)
{
    CardTextRecord record;
    std::memset(record.single.offsets, kNoText, sizeof record.single.offsets);
    std::memset(record.doubled.offsets, kNoText, sizeof record.doubled.offsets);
    size_t p = 0;
    // One lead byte; the fit test counts the closing byte too.
    auto putSingle = [&](const std::string& text, uint8_t* offset) {
        if (text.empty())
            return;
        *offset = static_cast<uint8_t>(p);
        if (2 + text.size() + p < kCardTextSize) {
            std::memcpy(record.text + p + 1, text.data(), text.size());
            p += 1 + text.size();
            record.code1 = kSingleByteCode;
        }
    };
    putSingle(romanizedName, &record.single.offsets[0]);
    putSingle(romanizedArtist, &record.single.offsets[1]);
    p += 1;
    // Two lead bytes; the fit test counts the closing pair too.
    auto putDouble = [&](const std::string& text, uint8_t* offset) {
        if (text.empty())
            return;
        *offset = static_cast<uint8_t>(p);
        if (4 + text.size() + p < kCardTextSize) {
            std::memcpy(record.text + p + 2, text.data(), text.size());
            p += 2 + text.size();
            record.code2 = kShiftJisCode;
        }
    };
    putDouble(CardDoubleByteText(name), &record.doubled.offsets[0]);
    putDouble(CardDoubleByteText(artist), &record.doubled.offsets[1]);
    return record;  // the closing zero bytes are the buffer's own
}

}  // namespace

bool CZovTrack::IsCardTrack(uint32_t* device, uint32_t* number)
{
    int32_t type = -1;
    if (FAILED(GetContentType(&type)) || type != kAspKindCardTrack)
        return false;
    return IsCardUrl(audioCel_) && ParseCardUrl(audioCel_, device, number);
}

HRESULT CZovTrack::UpdateCardText()
{
    uint32_t device = 0;
    uint32_t number = 0;
    if (!IsCardTrack(&device, &number))
        return E_INVALIDARG;
    const CardTextRecord record =
        BuildCardText(TextOf<ITrack>(this, &ITrack::GetRomanizedName),
                      TextOf<ITrack>(this, &ITrack::GetRomanizedArtist), TextOf<ITrack>(this, &ITrack::GetName),
                      TextOf<ITrack>(this, &ITrack::GetArtist));
    CardCatalog card;
    if (const HRESULT result = OpenCardCatalog(device, card); result != S_OK)
        return result;
    PD_Handle track = nullptr;
    if (const HRESULT result = CardTrackHandle(card, number, &track); result != S_OK)
        return result;
    return CardResult(card.catalog->SetTrackText(track, kCardTextSize, record.text, record.single, record.doubled,
                                                 record.code1, record.code2));
}

HRESULT CZovTrack::DeleteFromCard()
{
    uint32_t device = 0;
    uint32_t number = 0;
    if (!IsCardTrack(&device, &number))
        return E_INVALIDARG;
    CardCatalog card;
    if (const HRESULT result = OpenCardCatalog(device, card); result != S_OK)
        return result;
    PD_Handle catalogue = nullptr;
    if (const HRESULT result = CardCatalogueHandle(card, &catalogue); result != S_OK)
        return result;
    card.catalog->SelectCatalog(catalogue);
    PD_Handle track = nullptr;
    if (const HRESULT result = CardTrackHandle(card, number, &track); result != S_OK)
        return result;
    const TrackExtrasControlInterface* extras = nullptr;
    if (const HRESULT result = RequestCardControl(CardControl::kTrackExtras, device, &extras); result != S_OK)
        return result;

    uint32_t pictureCount = 0;
    if (const uint32_t code = extras->GetTrackPictureCount(track, &pictureCount); code != 0)
        return CardResult(code);
    std::vector<PD_PictureRecord> pictures(pictureCount);
    if (pictureCount > 0) {
        if (const uint32_t code = extras->GetTrackPictureList(track, pictureCount, pictures.data()); code != 0)
            return CardResult(code);
    }
    uint32_t fileCount = 0;
    if (const uint32_t code = extras->GetTrackFileCount(track, &fileCount); code != 0)
        return CardResult(code);
    std::vector<uint32_t> files(fileCount);
    if (fileCount > 0) {
        if (const uint32_t code = extras->GetTrackFileNumbers(track, fileCount, files.data()); code != 0)
            return CardResult(code);
    }
    if (const uint32_t code = extras->DeleteTrackPrivateFiles(card.info, fileCount, files.data()); code != 0)
        return CardResult(code);
    if (const uint32_t code = extras->DeleteTrackPictures(card.info, pictureCount, pictures.data()); code != 0)
        return CardResult(code);
    const uint32_t code = card.catalog->DeleteCardTrack(track);
    // The tracks after it move up one place; this track and its other holders name none any more.
    if (code == 0)
        CardItemDeleted(device, CardItem::kTrack, number);
    return CardResult(code);
}

HRESULT CZovTrack::DeleteContent(int32_t force)
{
    int32_t type = -1;
    if (SUCCEEDED(GetContentType(&type)) && (type == kAspKindCd || type == kAspKindPushedPcm))
        return kZovRefusedForKind;
    uint8_t packageId[kReferenceIdSize];
    uint8_t blockId[kReferenceIdSize];
    // Only a pack reference names a content file of the library; no other file is ever deleted.
    if (!ParsePackUrl(audioCel_, packageId, sizeof packageId, blockId, sizeof blockId))
        return kZovRefusedForKind;
    IEventManager* eventManager = EventManager();
    IPackageRegistry* registry = nullptr;
    if (eventManager == nullptr || FAILED(eventManager->GetPackageRegistry(&registry)) || registry == nullptr)
        return E_FAIL;
    std::string path;
    BSTR found = nullptr;
    if (SUCCEEDED(registry->FindPackage(packageId, sizeof packageId, &found, nullptr)))
        BstrToNarrow(found, path);
    SysFreeString(found);

    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        if (force == 0)
            return static_cast<HRESULT>(ERROR_ACCESS_DENIED);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (!DeleteFileA(path.c_str()))
        return static_cast<HRESULT>(GetLastError());
    return S_OK;
}

}  // namespace zov
