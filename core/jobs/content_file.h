// The .sdi content file that a rip or an import produces: one container holding the description of a
// one-track title, the picture items handed to the job and the audio that the job's stream operation
// appends. Written in two passes: Create writes everything before the audio with placeholder sizes and
// leaves the file open at the audio start for the operation's writer unit; Finish rewrites the header
// area and the description in place once the operation has stopped.
//
// The file is written under a temporary name beside the final one ("<name>.part", created exclusively,
// which also reserves the name against a second job) and renamed only when Finish has completed it, so a
// file under the final name is always whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/carf/carf_format.h"
#include "platform/ole/ole.h"

namespace zov {

// The audio format values that the second pass records.
struct ContentAudioFormat {
    int32_t sampleRate = 0;
    int32_t bitRate = 0;  // bit/s; 0 when the rate varies
    int32_t channels = 0;
    uint8_t codec = 0;  // 0 AAC, 5 MP3 frames
    int32_t frameCount = 0;
    int32_t variableRate = 0;
};

// Kinds of source and their three-letter type codes.
const char* ContentTypeCode(int32_t kind);
// "ZV", the type code and seven digits of the millisecond clock.
std::string NewContentId(int32_t kind);

// The audio attribute's bit-rate byte (kbit/s per channel). A variable rate is averaged over the audio
// length and the playing time of `frameCount` frames of `samplesPerFrame` samples.
uint8_t AudioBitRateByte(uint32_t bitRate, uint32_t channels, uint32_t sampleRate, uint64_t frameCount,
                         uint64_t audioLength, uint32_t samplesPerFrame);
// Playing time of `frameCount` frames in milliseconds; 0 for a rate of 0.
uint32_t FramesToMilliseconds(uint64_t frameCount, uint32_t samplesPerFrame, uint32_t sampleRate);

class CZovContentFile {
public:
    CZovContentFile() = default;
    CZovContentFile(const CZovContentFile&) = delete;
    CZovContentFile& operator=(const CZovContentFile&) = delete;
    virtual ~CZovContentFile();

    // The next free name in `folder` made of the local time; reserves it for this writer.
    bool MakeFileName(BSTR* out, const char* folder);
    std::string MakeFileName(const char* folder);
    bool Setup(const char* path, const char* name, const char* romanizedName, const char* artist,
               const char* romanizedArtist, const std::vector<std::string>& items, int32_t kind,
               bool withDescription);
    // First pass; true with the file open at the audio start.
    bool Create();
    FILE* File() const { return file_; }
    // Second pass; completes the file and moves it under its final name.
    bool Finish(bool withDescription, const uint8_t contentId[carf::kIdSize], const ContentAudioFormat& format);
    // Removes the output (and its temporary form); the open file is closed first.
    void DeleteOutput();
    // The package id and the first `blockHeaderLength` bytes of the audio block's header.
    bool ReadBlockHeader(uint8_t* packageId, uint32_t* packageIdLength, uint8_t* blockHeader,
                         uint32_t* blockHeaderLength) const;
    // The first `length` bytes (at most 64) of the stored header of item `item` (0-based); false for an
    // item the file does not hold.
    bool ItemBlockHeader(uint32_t item, uint8_t* out, uint32_t length) const;
    const char* TypeCode() const { return ContentTypeCode(kind_); }
    const std::string& Path() const { return path_; }
    std::string TemporaryPath() const { return path_ + ".part"; }

private:
    uint32_t BlockCount() const;
    uint32_t HeaderAreaSize() const;
    std::vector<uint8_t> HeaderArea(bool final, const ContentAudioFormat* format) const;
    std::string Description(uint32_t durationMs) const;
    bool CopyItem(const std::string& item, uint32_t* size);
    uint32_t DurationMs(FILE* file, const ContentAudioFormat& format);  // also sets samplesPerFrame_
    void CloseFile();
    void ReleaseReservation();

    std::string path_;
    std::string reserved_;  // temporary name created by MakeFileName, not yet used by Create
    FILE* file_ = nullptr;
    std::string name_, romanizedName_, artist_, romanizedArtist_;
    int32_t kind_ = 0;
    std::vector<std::string> items_;
    bool withDescription_ = false;

    uint8_t packageId_[carf::kIdSize] = {};
    uint8_t audioBlockId_[carf::kIdSize] = {};
    uint32_t descriptionLength_ = 0;
    std::vector<uint32_t> itemSizes_;
    uint64_t audioStart_ = 0;
    uint64_t audioLength_ = 0;
    uint8_t codec_ = 0;
    uint32_t samplesPerFrame_ = 1024;  // of the audio frames, for a variable rate's average
};

}  // namespace zov
