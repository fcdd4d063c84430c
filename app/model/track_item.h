// The value through which every window shows a track: texts read once when the item is made, decoded
// for display, edited copies kept while the user changes them, and the track's length, kind, icon,
// links and format. An item takes no reference on its track and must not outlive it. Conversion rows
// use items without a track and fill the WAVE format fields. Texts are code page 932.
#pragma once

#include <cstdint>
#include <string>

#include "content_model.h"

class CTrackItem {
public:
    // Track content kinds as the core reports them.
    enum Kind { kCdTrack = 0, kOwnAac = 1, kMp3 = 2, kCardItem = 3, kDownloaded = 5, kMissing = -1 };

    CTrackItem();
    explicit CTrackItem(ITrack* track);
    CTrackItem(const CTrackItem& other) = default;
    CTrackItem& operator=(const CTrackItem& other) = default;
    virtual ~CTrackItem() = default;
    void CopyFrom(const CTrackItem& other) { *this = other; }

    // "NO TITLE" (or "NO INFO.") stores the empty text; otherwise the text, coded when `encode` is set.
    void SetEditedTitle(const std::string& text, bool encode);
    void SetEditedArtist(const std::string& text, bool encode);
    void SetEditedTitleReading(const std::string& text) { editedTitleReading_ = text; }
    void SetEditedArtistReading(const std::string& text) { editedArtistReading_ = text; }

    ITrack* GetTrack() const { return track_; }
    std::string GetEditedName() const { return editedTitle_; }
    std::string GetEditedReading() const { return editedTitleReading_; }
    std::string GetStoredName() const { return storedTitle_; }
    std::string GetStoredReading() const { return storedTitleReading_; }
    std::string GetDisplayTitle() const { return displayTitle_; }
    std::string GetListTitle() const { return listTitle_; }
    std::string GetDisplayArtist() const { return displayArtist_; }
    std::string GetArtistReading() const { return artistReading_; }
    std::string GetEditedArtist() const { return editedArtist_; }
    std::string GetEditedArtistReading() const { return editedArtistReading_; }
    std::string GetStoredArtist() const { return storedArtist_; }
    std::string GetSourcePath() const { return sourcePath_; }
    int GetLength() const { return length_; }
    int GetKind() const { return kind_; }
    int GetRowState() const { return rowState_; }
    void SetRowState(int state) { rowState_ = state; }
    int GetExtraValue() const { return extraValue_; }
    void SetExtraValue(int value) { extraValue_ = value; }

    // The core's answers, read again.
    HRESULT ReadTitle(std::string& out) const;
    HRESULT ReadTitleReading(std::string& out) const;
    HRESULT ReadArtist(std::string& out) const;
    HRESULT ReadArtistReading(std::string& out) const;
    HRESULT ReadLength(int* out) const;
    HRESULT ReadKind(int* out) const;

    // The addresses of the track's links labelled by strings 58865 and 58889.
    std::string GetLinkUrl() const;
    std::string GetSecondLinkUrl() const;
    // The address of the last link with this label, empty when none.
    std::string FindUrl(const std::string& label) const;
    std::string GetMetadataText(const char* tag) const;
    std::string GetUserDataText(const char* tag) const;

    // Sample rate, kilobits per second (bit 31 marks an average rate) and channels; false when the track
    // has no stream.
    bool GetAudioFormat(int reserved, int* sampleRate, int* kbps, int* channels) const;
    // The image of the kind in the list panes' kind list.
    int GetIconIndex() const;

    // A conversion row's texts, made from its file record rather than from a track.
    void SetDisplayTitle(const std::string& text) { displayTitle_ = text; }
    void SetListTitle(const std::string& text) { listTitle_ = text; }
    void SetDisplayArtist(const std::string& text) { displayArtist_ = text; }
    void SetArtistReading(const std::string& text) { artistReading_ = text; }
    // A conversion row's source file and WAVE format.
    void SetSourcePath(const std::string& path) { sourcePath_ = path; }
    void SetWaveFormat(uint16_t channels, uint16_t bitsPerSample, uint32_t dataBytes, uint32_t sampleRate);
    uint32_t GetWaveSampleCount() const;
    // Whole seconds, in milliseconds.
    uint32_t GetWaveDuration() const;

    static constexpr char kNoTitle[] = "NO TITLE";
    static constexpr char kNoArtist[] = "NO INFO.";
    static constexpr UINT kCdTrackString = 58711;
    static constexpr UINT kLinkLabelString = 58865;
    static constexpr UINT kSecondLinkLabelString = 58889;

private:
    std::string MakeDisplayTitle() const;
    std::string MakeListTitle() const;
    std::string MakeDisplayArtist() const;
    int CdTrackNumber() const;

    ITrack* track_ = nullptr;
    std::string displayTitle_;
    std::string listTitle_;
    std::string editedTitle_;
    std::string editedTitleReading_;
    std::string storedTitle_;
    std::string storedTitleReading_;
    std::string displayArtist_;
    std::string artistReading_;
    std::string editedArtist_;
    std::string editedArtistReading_;
    std::string storedArtist_;
    std::string storedArtistReading_;
    int length_ = 0;
    int kind_ = kMissing;
    int rowState_ = 0;
    std::string sourcePath_;
    int extraValue_ = 0;
    uint16_t channels_ = 0;
    uint16_t bitsPerSample_ = 0;
    uint32_t dataBytes_ = 0;
    uint32_t sampleRate_ = 0;
};

// The text of a BSTR the core handed out (freed here); empty for null.
std::string TakeText(BSTR text);

// One of an object's texts read through its getter: E_POINTER for a null object; the text is empty
// when the call gives none.
template <typename Object>
HRESULT ReadText(Object* object, HRESULT (Object::*getter)(BSTR*), std::string& out)
{
    out.clear();
    if (object == nullptr)
        return E_POINTER;
    BSTR text = nullptr;
    const HRESULT result = (object->*getter)(&text);
    out = TakeText(text);
    return result;
}
