// The ID3 tag reader of the file import: title, artist and album from an ID3v2.2 or v2.3 tag at the start
// of an MP3 file or, when the file does not begin with an ID3v2 header, from an ID3v1 block at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "app/cd/import_check/convert_file_info.h"

namespace cd_import {

constexpr size_t kId3TextLimit = 30;  // bytes kept of each text
constexpr size_t kId3v1BlockSize = 128;

// 1 when the file could be examined (tag or not), 0 when it could not be opened or read. Only the
// title, artist and album members for which a value is found are overwritten.
int ReadTags(const char* path, ConvertFileInfo* info);

// The same over an open stream; the stream stays open.
int ReadTagsFromStream(FILE* file, ConvertFileInfo* info);

// Walks the frames of a tag body (unsynchronisation undone, extended header removed) of major version 2
// or 3.
void ReadId3v2Frames(int majorVersion, size_t bodyLength, const uint8_t* body, ConvertFileInfo* info);

void ReadId3v1Tag(const uint8_t block[kId3v1BlockSize], ConvertFileInfo* info);

}  // namespace cd_import
