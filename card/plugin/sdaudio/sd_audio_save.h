// The save of the management information: the free-space rule, the backups of the previous files,
// writing the new files and putting the previous ones back when a step fails.
#pragma once

#include <cstdint>

namespace sdaudio {

struct CSdAudioInfo;

enum class SaveRoom {
    BesideBackups,    // the new files fit beside backups of the old ones
    AfterDeletingOld, // they fit only once the old files are gone
    None,
};

// The free-space rule over whole clusters. `existing` are the sizes of the current three files.
SaveRoom DecideSaveRoom(uint64_t freeBytes, uint64_t clusterBytes, const uint64_t needed[3], const uint64_t existing[3]);

// Writes the images to the card. kSdOk, or the error code (also left in the error variable); on a
// failure the card holds its previous files.
int SaveSdAudioFiles(CSdAudioInfo* info);

} // namespace sdaudio
