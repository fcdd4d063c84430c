/*
 * Copies a track's texts, kind and length when the item is built and derives from them what the
 * lists show. The constructor reads the stored values first, then makes the display texts and the
 * edited copies from them. Links, metadata and the audio format are not copied but asked of the
 * track at each call, so the track must still exist then. The wave figures are separate: they come
 * from SetWaveFormat and need it to be called first.
 */
#include "app/model/track_item.h"

#include <cstdlib>

#include "app/shell/app_strings.h"
#include "app/shell/name_code.h"
#include "core/util/bstr_text.h"

namespace {

std::string Decoded(const std::string& coded)
{
    std::string text;
    DecodeWideName(text, coded);
    return text;
}

}  // namespace

std::string TakeText(BSTR text)
{
    return zov::TakeNarrow(text);
}

CTrackItem::CTrackItem() : displayTitle_(kNoTitle), displayArtist_(kNoArtist) {}

CTrackItem::CTrackItem(ITrack* track) : track_(track)
{
    // The kind comes before the texts are made, because both titles of a CD track are built
    // differently.
    ReadKind(&kind_);
    ReadTitle(storedTitle_);
    ReadTitleReading(storedTitleReading_);
    ReadArtist(storedArtist_);
    ReadArtistReading(storedArtistReading_);
    if (ReadLength(&length_) != S_OK)
        length_ = 0;
    rowState_ = 0;
    displayTitle_ = MakeDisplayTitle();
    displayArtist_ = MakeDisplayArtist();
    // The edited copies keep the coded form of the stored texts, not the decoded display text.
    editedTitle_ = storedTitle_;
    editedTitleReading_ = storedTitleReading_;
    editedArtist_ = storedArtist_;
    editedArtistReading_ = storedArtistReading_;
    listTitle_ = MakeListTitle();
    artistReading_ = storedArtistReading_;
}

void CTrackItem::SetEditedTitle(const std::string& text, bool encode)
{
    // The placeholder shown for an untitled track means no title, so it is not stored as if it
    // were one.
    if (text == kNoTitle)
        editedTitle_.clear();
    else if (encode)
        EncodeWideName(editedTitle_, text);
    else
        editedTitle_ = text;
}

void CTrackItem::SetEditedArtist(const std::string& text, bool encode)
{
    if (text == kNoArtist)
        editedArtist_.clear();
    else if (encode)
        EncodeWideName(editedArtist_, text);
    else
        editedArtist_ = text;
}

HRESULT CTrackItem::ReadTitle(std::string& out) const
{
    return ReadText(track_, &ITrack::GetName, out);
}

HRESULT CTrackItem::ReadTitleReading(std::string& out) const
{
    return ReadText(track_, &ITrack::GetRomanizedName, out);
}

HRESULT CTrackItem::ReadArtist(std::string& out) const
{
    return ReadText(track_, &ITrack::GetArtist, out);
}

HRESULT CTrackItem::ReadArtistReading(std::string& out) const
{
    return ReadText(track_, &ITrack::GetRomanizedArtist, out);
}

HRESULT CTrackItem::ReadLength(int* out) const
{
    if (track_ == nullptr)
        return E_POINTER;
    return track_->GetDuration(out);
}

HRESULT CTrackItem::ReadKind(int* out) const
{
    if (track_ == nullptr)
        return E_POINTER;
    return track_->GetContentType(out);
}

std::string CTrackItem::GetLinkUrl() const
{
    return track_ != nullptr ? FindUrl(LoadAppString(kLinkLabelString)) : std::string();
}

std::string CTrackItem::GetSecondLinkUrl() const
{
    return track_ != nullptr ? FindUrl(LoadAppString(kSecondLinkLabelString)) : std::string();
}

std::string CTrackItem::FindUrl(const std::string& label) const
{
    if (track_ == nullptr)
        return {};
    int32_t count = 0;
    if (track_->GetUrlCount(&count) != S_OK)
        count = 0;
    // The search runs from the last link to the first, so of two links with the same label the
    // later one wins.
    for (int32_t index = count - 1; index >= 0; --index) {
        BSTR href = nullptr;
        BSTR name = nullptr;
        if (track_->GetUrl(index, &href, &name) != S_OK) {
            // Strings returned through out parameters belong to the caller, so both go through
            // TakeText even when the call failed and their text is dropped.
            TakeText(href);
            TakeText(name);
            continue;
        }
        std::string address = TakeText(href);
        if (TakeText(name) == label)
            return address;
    }
    return {};
}

std::string CTrackItem::GetMetadataText(const char* tag) const
{
    if (track_ == nullptr)
        return {};
    BSTR value = nullptr;
    const HRESULT result = track_->GetMetadata(tag, &value);
    // Taken before the result is looked at, so that a string returned along with a failure is not
    // left behind.
    std::string text = TakeText(value);
    return result == S_OK ? text : std::string();
}

std::string CTrackItem::GetUserDataText(const char* tag) const
{
    if (track_ == nullptr)
        return {};
    BSTR value = nullptr;
    const HRESULT result = track_->GetUserData(tag, &value);
    std::string text = TakeText(value);
    return result == S_OK ? text : std::string();
}

bool CTrackItem::GetAudioFormat(int, int* sampleRate, int* kbps, int* channels) const
{
    if (track_ == nullptr)
        return false;
    int32_t bits = 0;
    int32_t dataOffset = 0;
    int32_t rateA = 0;
    int32_t rateB = 0;
    // The output pointers must not be null: the values are written or read through them below.
    if (track_->GetAudioFormat(sampleRate, &bits, channels, &dataOffset, &rateA, &rateB) != S_OK)
        return false;
    // A CD track gets the fixed rate of audio CDs and no bit rate; the channel count stays as the
    // track gave it.
    if (kind_ == kCdTrack) {
        *sampleRate = 44100;
        *kbps = 0;
        return true;
    }
    const auto count = static_cast<uint32_t>(*channels);
    // The rate is per channel: 64000 with 2 channels gives 128. One taken from rateB also has the
    // top bit set, so the int is negative and the low 31 bits hold the 128.
    if (rateA != 0)
        *kbps = static_cast<int>(static_cast<uint32_t>(rateA) * count / 1000u);
    else if (rateB != 0)
        *kbps = static_cast<int>((static_cast<uint32_t>(rateB) * count / 1000u) | 0x80000000u);
    else
        *kbps = 0;
    return true;
}

int CTrackItem::GetIconIndex() const
{
    switch (kind_) {
    case kCdTrack:
        return 4;
    case kMp3:
        return 1;
    case kCardItem:
        return 5;
    case kDownloaded:
        return 2;
    // Kinds without an icon of their own share index 0.
    default:
        return 0;
    }
}

void CTrackItem::SetWaveFormat(uint16_t channels, uint16_t bitsPerSample, uint32_t dataBytes, uint32_t sampleRate)
{
    channels_ = channels;
    bitsPerSample_ = bitsPerSample;
    dataBytes_ = dataBytes;
    sampleRate_ = sampleRate;
}

uint32_t CTrackItem::GetWaveSampleCount() const
{
    // Fewer than 8 bits give 0 bytes, which the next line answers with 0 instead of dividing.
    // Samples of all channels are counted together: 176400 bytes of 16 bits give 88200.
    const uint32_t bytesPerSample = bitsPerSample_ / 8u;
    return bytesPerSample == 0 ? 0 : dataBytes_ / bytesPerSample;
}

uint32_t CTrackItem::GetWaveDuration() const
{
    // Worked out in 64 bits, as the product of the three factors can exceed 32.
    const uint64_t bytesPerSecond = uint64_t{channels_} * (bitsPerSample_ / 8u) * sampleRate_;
    // Whole seconds are taken before the multiplication: 441000 bytes at 176400 a second give 2,
    // so 2000. A format not set yet gives 0.
    return bytesPerSecond == 0 ? 0 : static_cast<uint32_t>(dataBytes_ / bytesPerSecond) * 1000u;
}

// The number is the run of digits just before the four-character extension, so that both a 13-character
// label ("Audio CD Trk 07.cda") and the CD source's own track path ("D:\TRACK07.CDA") give 7; cutting a
// fixed 13 characters off the front read every path-named track as 0.
int CTrackItem::CdTrackNumber() const
{
    // Too short to hold anything before an extension of four characters.
    if (storedTitle_.size() <= 4)
        return 0;
    const size_t end = storedTitle_.size() - 4;
    size_t start = end;
    // The check on start stops a title that is digits from its first character: "07.cda" ends at
    // start 0 and gives 7.
    while (start > 0 && storedTitle_[start - 1] >= '0' && storedTitle_[start - 1] <= '9')
        --start;
    // Without digits the text is empty, and atoi turns that into 0.
    return std::atoi(storedTitle_.substr(start, end - start).c_str());
}

std::string CTrackItem::MakeDisplayTitle() const
{
    // The stored title of a CD track is a label or a path, so the shown title is made from its
    // number instead.
    if (kind_ == kCdTrack)
        return LoadAppString(kCdTrackString) + ToFullWidthNumber(CdTrackNumber());
    if (std::string decoded = Decoded(storedTitle_); !decoded.empty())
        return decoded;
    if (!storedTitleReading_.empty())
        return storedTitleReading_;
    return kNoTitle;
}

std::string CTrackItem::MakeListTitle() const
{
    if (kind_ == kCdTrack)
        return "TRACK" + std::to_string(CdTrackNumber());
    return storedTitleReading_;
}

std::string CTrackItem::MakeDisplayArtist() const
{
    // The order of choice is the same as for the title: decoded text, then reading, then
    // placeholder.
    if (std::string decoded = Decoded(storedArtist_); !decoded.empty())
        return decoded;
    if (!storedArtistReading_.empty())
        return storedArtistReading_;
    return kNoArtist;
}
