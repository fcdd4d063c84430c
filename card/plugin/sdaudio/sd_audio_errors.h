// Error codes of the SD-Audio management information, left in its process-wide error variable.
#pragma once

namespace sdaudio {

// Numbers the failures of the load and save steps, which SdAudioInfoLoad and SdAudioInfoSave fold
// into the coarser kSdInfo results.
enum SdError : int {
    kSdOk = 0,
    kSdOpenFailed = 110,
    // Kept apart from kSdOpenFailed because a load ending in this code writes a new, empty
    // catalogue.
    kSdNoFile = 115,
    kSdReadFailed = 120,
    kSdWriteFailed = 130,
    kSdOutOfMemory = 160,
    kSdEntryRefused = 200,
    kSdPlaylistRange = 210,
    kSdBadFrames = 240,
    kSdBadCodingType = 250,
    kSdBadParameter = 260,
    kSdBadFrequency = 270,
    kSdBadChannels = 280,
    kSdInvalidFile = 290,
    kSdBackupFailed = 320,
    kSdBackupRemoveFailed = 330,
    // Also returned when an old file above 4 MB would have to be kept in memory.
    kSdCardFull = 340,
    kSdWriteProtected = 350,
    kSdAttributesFailed = 360,
    kSdBadAttributeFlag = 370,
    kSdBadAttributeValue = 380,
    kSdPictureSlot = 390,
    kSdNoIndexRoom = 400,
    kSdHandleNotInUse = 410,
    kSdNotInPlaylist = 420,
    kSdTooManyPictures = 430,
    kSdPictureRefused = 440,
    kSdIndexContradiction = 999,
};

} // namespace sdaudio
