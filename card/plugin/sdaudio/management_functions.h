// The plain functions through which the control interfaces reach a card's management information with
// handles. Each returns 0 on success and a code of its own otherwise (the table of each function below);
// the management code of a refusal stays in the error variable. Handles are the addresses of the handle
// records of CSdAudioInfo: track handles and playlist entry handles are accepted wherever a track is
// named, picture handles and picture-slot handles wherever a picture is named.
#pragma once

#include <cstdint>

#include "card/plugin/sdaudio/track_operations.h"

namespace sdaudio {

// Results besides 0 and the management codes.
constexpr uint32_t kSdaInvalid = 5;              // null or unused handle, or a refusal without a code of its own
constexpr uint32_t kSdaNoIndexRoom = 32;
constexpr uint32_t kSdaAddFailed = 48;
constexpr uint32_t kSdaNoPlaylist = 112;
constexpr uint32_t kSdaCreateRefused = 128;
constexpr uint32_t kSdaMoveRefused = 144;
constexpr uint32_t kSdaRemoveRefused = 160;
constexpr uint32_t kSdaCatalogueAppend = 176;
constexpr uint32_t kSdaAppendRefused = 192;
constexpr uint32_t kSdaEntryMoveRefused = 224;
constexpr uint32_t kSdaCatalogueRemove = 240;
constexpr uint32_t kSdaPartsDiffer = 256;        // also: the index breaks a track's chain
constexpr uint32_t kSdaNullHandle = 0x10000001;
constexpr uint32_t kSdaNullOut = 0x10000002;
constexpr uint32_t kSdaBadFlag = 0x10000003;     // also: a null flag out-pointer
constexpr uint32_t kSdaBadValue = 0x10000004;    // also: a null value out-pointer
constexpr uint32_t kSdaBadNumber = 0x10000005;
constexpr uint32_t kSdaPictureLimit = 0x10000006;
constexpr uint32_t kSdaBadPictureFields = 0x10000007;

// Tracks (first argument a track or entry handle unless an object is named).
uint32_t SDA_SetTrackText(void* track, unsigned code1, unsigned code2, const uint8_t* record);
uint32_t SDA_GetTrackText(void* track, unsigned* code1, unsigned* code2, uint8_t* record);
// `numbers` has room for 999 part numbers.
uint32_t SDA_ListParts(void* track, uint32_t* count, uint16_t* numbers);
uint32_t SDA_GetTrackInfo(void* track, uint32_t* timeMs, uint8_t* codingType, uint8_t* parameter, uint32_t* hz,
                          uint8_t* isrc, uint8_t* byte55, uint8_t* channels);
uint32_t SDA_GetPictureCount(void* track, uint32_t* count);
uint32_t SDA_GetAttributes(void* track, unsigned* flag, unsigned* value);
uint32_t SDA_SetAttributes(void* track, unsigned flag, unsigned value);
// Slot 0 to 19: its picture-slot handle.
uint32_t SDA_GetPictureSlot(void* track, unsigned slot, void** out);
uint32_t SDA_SetTrackTime(void* track, uint32_t timeMs);
// `offsets` and `sizes` have room for 999 values each.
uint32_t SDA_GetPartExtents(void* track, uint32_t* count, uint32_t* offsets, uint32_t* sizes);
uint32_t SDA_PositionToOffset(void* track, uint32_t timeMs, unsigned* part, uint32_t* offset);
uint32_t SDA_CheckCoding(void* track);
uint32_t SDA_CheckNewTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, unsigned parameter,
                           uint32_t hz, unsigned channels, uint32_t totalFrames, unsigned unitDurationMs,
                           unsigned parts);
uint32_t SDA_PlanTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, uint32_t hz, uint32_t durationMs,
                       unsigned unitDurationMs, unsigned* parts, unsigned* framesPerUnit, uint32_t* frames);
// Adds the track to the catalogue, and appends it to the playlist when `list` is a playlist handle.
uint32_t SDA_AddTrack(SdPlaylistHandle* list, const NewTrackRequest& request, void** out);
uint32_t SDA_DeleteTrack(CSdAudioInfo* info, void* track);
uint32_t SDA_DeleteParts(CSdAudioInfo* info, const uint16_t* numbers, unsigned count);
// The track whose first part has `number`.
uint32_t SDA_TrackOfPart(CSdAudioInfo* info, unsigned number, void** out);

// Playlists (a list handle is the catalogue handle or a playlist handle).
uint32_t SDA_GetCatalogue(CSdAudioInfo* info, SdPlaylistHandle** out);
uint32_t SDA_GetPlaylistCount(CSdAudioInfo* info, uint32_t* count);
uint32_t SDA_GetPlaylist(CSdAudioInfo* info, unsigned number, SdPlaylistHandle** out);
uint32_t SDA_CreatePlaylist(CSdAudioInfo* info, SdPlaylistHandle** out);
uint32_t SDA_MovePlaylist(CSdAudioInfo* info, unsigned target, SdPlaylistHandle* playlist);
uint32_t SDA_DeletePlaylist(CSdAudioInfo* info, SdPlaylistHandle* playlist);
uint32_t SDA_ObjectOfList(SdPlaylistHandle* list, CSdAudioInfo** out);
// For the catalogue: its tracks; for a playlist: its entries.
uint32_t SDA_GetEntryCount(SdPlaylistHandle* list, uint32_t* count);
uint32_t SDA_GetEntry(SdPlaylistHandle* list, unsigned number, void** out);
uint32_t SDA_AppendToPlaylist(SdPlaylistHandle* playlist, void* track);
uint32_t SDA_RemoveFromPlaylist(SdPlaylistHandle* playlist, void* entry);
uint32_t SDA_CheckRoom(SdPlaylistHandle* list, unsigned count);
// A track handle within the catalogue, an entry handle within a playlist; `target` is 1-based.
uint32_t SDA_MoveEntry(SdPlaylistHandle* list, void* entry, unsigned target);
uint32_t SDA_SetListName(SdPlaylistHandle* list, unsigned code1, unsigned code2, const uint8_t* name);
uint32_t SDA_GetListName(SdPlaylistHandle* list, unsigned* code1, unsigned* code2, uint8_t* name);

// Pictures.
struct SdaPictureInfo {
    uint16_t number = 0;
    uint16_t display1 = 0;
    uint8_t display2 = 0;
    uint8_t display3 = 0;
    uint16_t display4 = 0;
    uint32_t size = 0;          // of the picture's file, read at each call
    uint8_t availability = 0;   // PictureAvailability, read at each call
};
// `numbers` has room for `wanted` numbers.
uint32_t SDA_FreePictureNumbers(CSdAudioInfo* info, unsigned wanted, uint32_t* count, uint16_t* numbers);
uint32_t SDA_AddPicture(CSdAudioInfo* info, unsigned number, unsigned display1, unsigned display2, unsigned display3,
                        unsigned display4, uint32_t size, unsigned availability, void** out);
uint32_t SDA_DeletePicture(CSdAudioInfo* info, void* picture);
uint32_t SDA_ReleasePictureUse(CSdAudioInfo* info, void* picture);
uint32_t SDA_GetPicture(CSdAudioInfo* info, unsigned number, void** out);
uint32_t SDA_GetPictureInfo(void* picture, SdaPictureInfo* out);
uint32_t SDA_GetPictureUses(void* picture, uint32_t* count);
uint32_t SDA_ObjectOfPicture(void* picture, CSdAudioInfo** out);
uint32_t SDA_ObjectOfTrack(void* track, CSdAudioInfo** out);
uint32_t SDA_TrackOfEntry(void* track, void** out);
uint32_t SDA_AttachPicture(void* track, void* picture);
uint32_t SDA_DetachPicture(void* track, void* slot);

} // namespace sdaudio
