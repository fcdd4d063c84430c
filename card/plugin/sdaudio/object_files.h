// The audio and picture object files of a card's SD_AUDIO folder: a reader that delivers a track's
// audio across all its parts (whole clusters into two alternating halves of a buffer, with seeking), a
// reader of one picture file, the commit of a transfer's temporary files to audio object names, and the
// removal of audio object and temporary files. Paths are built from the drive number (1 = A:).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace sdaudio {

// Results besides 0.
constexpr uint32_t kObjNullReader = 0x10000001;
constexpr uint32_t kObjNullArgument = 0x10000002;
constexpr uint32_t kObjOutOfMemory = 16;
constexpr uint32_t kObjNoClusterSize = 5;
constexpr uint32_t kObjReadFailed = 64;
constexpr uint32_t kObjPartMissing = 0x10000;
constexpr uint32_t kObjSeekFailed = 0x10011;
constexpr uint32_t kObjBadPosition = 0x10100;

std::string AudioObjectPath(unsigned drive, unsigned number);
std::string TemporaryObjectPath(unsigned drive, unsigned number);
std::string PictureObjectPath(unsigned drive, unsigned number, const char* extension);

// Bytes per cluster of the drive's volume; false when its free space cannot be queried or it is 0.
bool ClusterSize(unsigned drive, uint32_t* bytes);

// Reads a track's audio across its parts.
class AudioObjectReader {
public:
    ~AudioObjectReader();
    // 0, kObjNullArgument, kObjOutOfMemory, kObjNoClusterSize, kObjPartMissing, kObjSeekFailed.
    static uint32_t Open(unsigned drive, unsigned parts, const uint16_t* numbers, const uint32_t* offsets,
                         const uint32_t* sizes, std::unique_ptr<AudioObjectReader>* out);
    // Positions at `offset` in the file of part `number`: 0, kObjBadPosition, kObjPartMissing, kObjSeekFailed.
    uint32_t Seek(unsigned number, uint32_t offset);
    // Delivers up to `wanted` bytes (the destination is zeroed first); `partIndex` is the part the last
    // bytes came from and `percent` the share of the track before this call's bytes.
    uint32_t Read(uint32_t wanted, uint8_t* destination, uint32_t* delivered, unsigned* partIndex, unsigned* percent);

private:
    struct Part {
        uint16_t number;
        uint32_t offset;
        uint32_t size;
    };
    AudioObjectReader() = default;
    uint32_t OpenPart(unsigned index, uint32_t position);
    uint32_t Fill();
    void CloseFile();

    unsigned drive_ = 0;
    std::vector<Part> parts_;
    uint64_t totalSize_ = 0;
    uint32_t cluster_ = 0;
    std::vector<uint8_t> buffer_; // two halves of one cluster each
    HANDLE file_ = INVALID_HANDLE_VALUE;
    unsigned filePart_ = 0;      // the part being filled
    uint64_t filePosition_ = 0;  // file position reached by filling
    bool full_[2] = {false, false};
    unsigned halfPart_[2] = {0, 0};
    unsigned writeHalf_ = 0, readHalf_ = 0;
    uint32_t readPosition_ = 0;  // within the read half
    unsigned readPart_ = 0;      // the part being consumed
    uint64_t partLeft_ = 0;      // bytes of the consumed part still to deliver
    uint64_t consumed_ = 0;      // track bytes before the read position
    bool end_ = false;           // filling reached the end of the last part
};

// Reads one picture file: POB<n>.JPG, or POB<n>.SP1 (itself, or the card file its link names).
class PictureObjectReader {
public:
    ~PictureObjectReader();
    // 0, kObjNullArgument, kObjOutOfMemory, kObjNoClusterSize, kObjPartMissing, kObjSeekFailed.
    static uint32_t Open(unsigned drive, unsigned number, std::unique_ptr<PictureObjectReader>* out);
    // 0, or kObjReadFailed when a read fails or the file is at its end.
    uint32_t Read(uint32_t wanted, uint32_t* delivered, uint8_t* destination);
    uint64_t Size() const { return size_; }

private:
    PictureObjectReader() = default;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint64_t size_ = 0;
    uint64_t done_ = 0;
};

// "TMP<i>.SA1" (i from 1) becomes "AOB<numbers[i-1]>.SA1", replacing an existing file of that name, with
// the attributes read-only, hidden and archive. Returns the count of files that could not be committed.
unsigned CommitTemporaryFiles(unsigned drive, unsigned count, const uint16_t* numbers);
// Makes each "AOB<n>.SA1" writable and deletes it; missing files are ignored.
void DeleteAudioObjects(unsigned drive, unsigned count, const uint16_t* numbers);
// Deletes every "TMP???.SA1" of the SD_AUDIO folder; false when one could not be removed.
bool RemoveTemporaryFiles(unsigned drive);

} // namespace sdaudio
