// The jobs that turn a file from the user's disk into a content file: an MP3 file converted to AAC or
// taken over frame by frame, and the PCM of a RIFF WAVE file converted to AAC.
#pragma once

#include "core/jobs/job.h"

namespace zov {

class CMp3ImportJob final : public CJob, public Mp3ImportJob {
public:
    // mode 0: converted to AAC; mode 1: the MP3 frames as they are.
    bool Init(IEventManager* sink, const int32_t* bitRate, FILE* source, int32_t mode) override;
    bool Run(FILE* output) override;

private:
    FILE* source_ = nullptr;  // the caller's
};

class CWaveImportJob final : public CJob, public WaveImportJob {
public:
    explicit CWaveImportJob(const WaveDataChunk& data) : data_(data) {}
    bool Init(IEventManager* sink, const int32_t* bitRate, FILE* source) override;
    bool Run(FILE* output) override;

private:
    FILE* source_ = nullptr;  // the caller's
    WaveDataChunk data_;
};

// 1 when the file holds a byte other than line ends, 0x1A, digits and upper-case A-F (an ordinary MP3
// file); 0 for MP3 data written as hexadecimal text. Leaves the file at its start.
int32_t Mp3SourceFlag(FILE* source);

}  // namespace zov
