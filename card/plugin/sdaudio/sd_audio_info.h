// CSdAudioInfo: the SD-Audio management information of one card, the images of SD_AUDIO.PLM,
// SD_AUDIO.TKM and POB000.POM with the playlist, track and picture objects and the handles built from
// them; its load from the card's SD_AUDIO folder and its save, which keeps the previous files until the
// new ones are complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "card/plugin/sdaudio/card_files.h"
#include "card/plugin/sdaudio/picture_manager_file.h"
#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/track_manager_file.h"

namespace sdaudio {

struct CSdAudioInfo;

// Availability of a picture.
enum PictureAvailability : uint8_t {
    kPictureFile = 0,      // a .JPG file, or an .SP1 file that leads to another file
    kPictureInSp1 = 1,     // the .SP1 file is itself the picture
    kPictureMissing = 2,   // no file, an unreadable file or a bad header
};

struct SdPicture {
    uint32_t inUse = 0;
    uint16_t number = 0;
    uint16_t display1 = 0;
    uint8_t display2 = 0;
    uint8_t display3 = 0;
    uint16_t display4 = 0;
    uint32_t size = 0;
    uint16_t uses = 0;
    uint8_t availability = kPictureMissing;
};

// Handles begin with their kind byte: 0 playlist entry, 1 track, 2 picture slot, 3 picture.
struct SdPictureHandle {
    uint8_t kind = 3;
    uint8_t inUse = 0;
    uint16_t number = 0;
    CSdAudioInfo* owner = nullptr;
};

struct SdPictureSlotHandle {
    uint8_t kind = 2;
    uint8_t inUse = 0;
    uint8_t slot = 0; // 1-based
    SdPictureHandle* picture = nullptr;
};

struct SdTrackHandle {
    uint8_t kind = 1;
    uint8_t inUse = 0;
    uint16_t ordinal = 0; // 0-based position among the tracks
    CSdAudioInfo* owner = nullptr;
};

struct SdTrack {
    uint8_t* entry = nullptr; // track-manager entry of the first (or only) part
    uint16_t indexPosition = 0;
    uint16_t firstNumber = 0;
    CSdAudioInfo* owner = nullptr;
    SdTrackHandle* handle = nullptr;
    uint8_t pictureCount = 0;
    std::array<SdPicture*, kPictureSlots> pictures{};
    std::array<SdPictureSlotHandle, kPictureSlots> slots{};
};

struct SdEntryHandle {
    uint8_t kind = 0;
    uint8_t inUse = 0;
    uint16_t position = 0; // 0-based position in the playlist
    SdTrackHandle* track = nullptr;
};

struct SdPlaylist {
    uint8_t* record = nullptr;
    uint16_t number = 0;
    uint8_t entryCount = 0;
    std::array<SdEntryHandle, kMaxPlaylistEntries> entries{};
};

struct SdPlaylistHandle {
    uint8_t inUse = 0;
    uint16_t number = 0; // 0 for the catalogue
    CSdAudioInfo* owner = nullptr;
};

// The three modification-time fields of the owning device slot that a save updates (each may be null).
struct SdSavedTimes {
    uint32_t* plm = nullptr;
    uint32_t* tkm = nullptr;
    uint32_t* pom = nullptr;
};

struct CSdAudioInfo {
    // Some 1.8 MB, all written at every load: kept in whole huge pages (huge_page_memory.h), so that
    // registering a card costs a few page faults instead of some four hundred.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, size_t size) noexcept;

    CardFiles* files = nullptr;
    SdSavedTimes times;
    bool usable = false; // the last load gave a consistent catalogue (or a new card)

    std::string directory, plmPath, tkmPath, pomPath, plbPath, tkbPath, pobPath;

    // The images are left to ResetSdAudioInfo, which every load begins with: initialising them here too
    // would write the megabyte of the track manager once more for nothing (the memory starts zeroed).
    std::array<uint8_t, kPlmImageSize> plm;
    std::array<uint8_t, kTkmImageSize> tkm;
    std::array<uint8_t, kPomImageSize> pom;

    uint16_t playlistCount = 0;
    uint16_t trackCount = 0;
    uint16_t usedCount = 0;
    uint16_t pictureCount = 0;

    SdPlaylistHandle catalogue;
    std::array<SdPlaylistHandle, kMaxPlaylists> playlistHandles{};
    std::array<SdPlaylist, kMaxPlaylists> playlists{};
    std::array<SdTrack, kMaxTracks> tracks{};
    std::array<SdTrackHandle, kMaxTracks> trackHandles{};
    std::array<SdPicture, kMaxPictures> pictures{};
    std::array<SdPictureHandle, kMaxPictures> pictureHandles{}; // handle of picture n at n - 1
};

// Results of the entry points.
enum : int {
    kSdInfoOk = 0,
    kSdInfoNullObject = 5,
    kSdInfoOutOfMemory = 16,
    kSdInfoDamaged = 64,
    kSdInfoSaveFailed = 80,
};

// Creates and loads the object of the card in drive `drive` (1 = A:). 0, 64 for a card whose
// management information cannot be used, 16 out of memory. `files` null: the system's files.
int SdAudioInfoCreate(unsigned drive, const SdSavedTimes& times, CSdAudioInfo** out, CardFiles* files = nullptr);
// 0; 64 read failure or invalid files; 5 any other failure or a null object.
int SdAudioInfoLoad(CSdAudioInfo* info, unsigned drive);
// 0; 80 the save failed and the object was loaded again from the card; 5 a null object.
int SdAudioInfoSave(CSdAudioInfo* info, unsigned drive);
void SdAudioInfoFree(CSdAudioInfo* info);

// The process-wide error variable of the management information.
int SdAudioLastError();
void SetSdAudioLastError(int code);
// Records `code` as the last error and answers it: `return Fail(kSd...)`.
inline int Fail(int code)
{
    SetSdAudioLastError(code);
    return code;
}

// Building blocks shared with the track and playlist operations.
void ResetSdAudioInfo(CSdAudioInfo* info);
// Rebuilds the track objects and their pictures from the index (load step 7): kSdOk or kSdInvalidFile.
int BuildTracks(CSdAudioInfo* info);
// Rebuilds each playlist's entries from its record, dropping entries that name no track.
int BuildPlaylists(CSdAudioInfo* info);
// Describes picture `number` from its file in the card's SD_AUDIO folder.
void DescribePicture(CSdAudioInfo* info, unsigned number, SdPicture* picture);

} // namespace sdaudio
