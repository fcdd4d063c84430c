// The value through which the windows show a playlist: its texts read once, decoded for display, with
// edited copies; its track count and total length. No reference is taken on the playlist.
#pragma once

#include <string>

#include "content_model.h"

class CPlaylistItem {
public:
    // Where a playlist lives.
    enum Location { kAudioCd = 0, kCard = 1, kPc = 2 };

    CPlaylistItem();
    explicit CPlaylistItem(ITitle* playlist);
    CPlaylistItem(const CPlaylistItem& other) = default;
    CPlaylistItem& operator=(const CPlaylistItem& other) = default;
    virtual ~CPlaylistItem() = default;

    void SetEditedName(const std::string& text, bool encode);
    void SetEditedReading(const std::string& text) { editedReading_ = text; }

    ITitle* GetPlaylist() const { return playlist_; }
    std::string GetEditedName() const { return editedName_; }
    std::string GetEditedReading() const { return editedReading_; }
    std::string GetStoredName() const { return storedName_; }
    std::string GetDisplayName() const { return displayName_; }
    std::string GetReading() const { return reading_; }
    int GetCount() const { return trackCount_; }
    int GetLength() const { return totalLength_; }

    HRESULT ReadName(std::string& out) const;
    HRESULT ReadReading(std::string& out) const;
    HRESULT GetTrackCount(int* out) const;
    // The sum of the tracks' durations, in play order.
    HRESULT GetTotalTime(int* out) const;
    int GetLocation() const;

    static constexpr char kNoName[] = "No Name.";

private:
    std::string MakeDisplayName() const;

    ITitle* playlist_ = nullptr;
    std::string displayName_;
    std::string reading_;
    std::string editedName_;
    std::string editedReading_;
    std::string storedName_;
    std::string storedReading_;
    int trackCount_ = 0;
    int totalLength_ = 0;
};
