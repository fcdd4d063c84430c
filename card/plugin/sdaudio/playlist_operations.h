// The playlist and picture operations of a card's management information: playlists and their
// entries and names, and the card's pictures with their attachment to tracks. They change the images
// and objects in memory only; the caller saves afterwards. Each returns kSdOk or an error code, which it
// also leaves in the error variable.
#pragma once

#include <cstdint>
#include <vector>

#include "card/plugin/sdaudio/sd_audio_info.h"

namespace sdaudio {

// The playlist handle that holds `number` (1 to the playlist count), or null.
SdPlaylistHandle* PlaylistHandleByNumber(CSdAudioInfo* info, unsigned number);
// The playlist object of a playlist handle in use; null for the catalogue or a free handle.
SdPlaylist* PlaylistOf(SdPlaylistHandle* handle);

int CreatePlaylist(CSdAudioInfo* info, SdPlaylistHandle** out);
int DeletePlaylist(CSdAudioInfo* info, SdPlaylistHandle* playlist);
// Moves the playlist to number `target` (1 to the count).
int MovePlaylist(CSdAudioInfo* info, SdPlaylistHandle* playlist, unsigned target);

int AppendToPlaylist(SdPlaylistHandle* playlist, SdTrackHandle* track);
int RemoveFromPlaylist(SdPlaylistHandle* playlist, SdEntryHandle* entry);
// Moves the entry to the 1-based position `target`.
int MovePlaylistEntry(SdPlaylistHandle* playlist, SdEntryHandle* entry, unsigned target);

// The 200-byte name and its codes of the catalogue (number 0) or a playlist.
int SetListName(SdPlaylistHandle* list, unsigned code1, unsigned code2, const uint8_t* name);
int GetListName(SdPlaylistHandle* list, unsigned* code1, unsigned* code2, uint8_t* name);

// Pictures.
int FreePictureNumbers(CSdAudioInfo* info, unsigned wanted, std::vector<uint16_t>* numbers);
int AddPicture(CSdAudioInfo* info, unsigned number, unsigned display1, unsigned display2, unsigned display3,
               unsigned display4, uint32_t size, unsigned availability, SdPictureHandle** out);
int DeletePicture(CSdAudioInfo* info, SdPictureHandle* picture);
int ReleasePictureUse(CSdAudioInfo* info, SdPictureHandle* picture);
int AttachPicture(CSdAudioInfo* info, SdTrackHandle* track, SdPictureHandle* picture);
// Detaches the picture of a slot handle of the track.
int DetachPicture(CSdAudioInfo* info, SdTrackHandle* track, SdPictureSlotHandle* slot);

// The picture handle behind a picture or picture-slot handle (both begin with their kind byte).
SdPictureHandle* PictureHandleOf(void* pictureOrSlot);
// The track handle behind a track or playlist entry handle.
SdTrackHandle* TrackHandleOf(void* trackOrEntry);

} // namespace sdaudio
