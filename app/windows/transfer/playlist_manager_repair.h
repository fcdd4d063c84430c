// The check and repair of "%c:\SD_AUDIO\SD_AUDIO.PLM" on a card that has just arrived, through the file
// calls on the card's drive letter (drive 1 is A:). The library controller checks the file and, only when
// it is damaged, runs the fixup and then the rebuild, whose results it does not use. None shows a
// message. Results are those of playlist_manager_image.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/windows/transfer/playlist_manager_image.h"

unsigned CheckPlaylistManagerFile(int drive);
unsigned FixupPlaylistManagerFile(int drive);
unsigned RebuildPlaylistManagerFile(int drive);

// The file's size; false when it cannot be read. A size past 32 bits reads as 0xFFFFFFFF.
bool GetPlaylistManagerFileSize(int drive, unsigned* size);
// Reads up to `size` bytes into `buffer` and stores the count read; true only when `size` bytes were read.
bool ReadPlaylistManagerFile(int drive, unsigned size, unsigned* read, uint8_t* buffer);
// Replaces the file by `size` bytes of `image`: they are written to a new file beside it, which then takes
// its place, so a write that fails part of the way leaves the old file whole. The file ends read-only,
// hidden and archive, whether written or not. True only when all bytes were written and moved in.
bool WritePlaylistManagerFile(int drive, unsigned size, const uint8_t* image);
