/*
 * Feeds an MP3 or WAVE source file to a stream operation that writes the audio into the job's
 * output. Init picks and creates the operation, and Run positions the source and starts the
 * conversion. The source and the bit-rate settings are borrowed pointers that must stay valid
 * through Run. DefaultJobMakers supplies the factories through which these jobs and the check-out
 * job are created.
 */
#include "core/jobs/import_jobs.h"

#include <climits>

#include "asp_operation.h"
#include "core/jobs/card_jobs.h"
#include "core/jobs/stream_operation_maker.h"

namespace zov {
namespace {

constexpr uint8_t kCodecAac = 0;
constexpr uint8_t kCodecMp3Frames = 5;

bool IsHexTextByte(int c)
{
    return c == 0x0A || c == 0x0D || c == 0x1A || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Returns 0 when the source holds nothing but upper-case hex digits, line ends and 0x1A, or is
// empty, and 1 at the first other byte. A file that starts with "ID3" gives 1 at once, because of
// the "I". The source is rewound before and after.
int32_t Mp3SourceFlag(FILE* source)
{
    std::rewind(source);
    int32_t flag = 0;
    for (int c = std::fgetc(source); c != EOF; c = std::fgetc(source)) {
        if (!IsHexTextByte(c)) {
            flag = 1;
            break;
        }
    }
    std::rewind(source);
    return flag;
}

bool CMp3ImportJob::Init(IEventManager* sink, const int32_t* bitRate, FILE* source, int32_t mode)
{
    sink_ = sink;
    settings_ = bitRate;
    source_ = source;
    int ordinal = 0;
    // The mode selects both the operation and the codec: one converts to AAC, the other keeps MP3
    // frames. An unknown mode fails before anything is created.
    if (mode == kModeMp3ToAac) {
        ordinal = kAspMp3Converter;
        codec_ = kCodecAac;
    } else if (mode == kModeMp3Frames) {
        ordinal = kAspMp3Importer;
        codec_ = kCodecMp3Frames;
    } else {
        return false;
    }
    IAspOperation* operation = nullptr;
    if (CreateStreamOperation(ordinal, &operation) != S_OK)
        return false;
    return AdoptOperation(operation, "MP3 Ripping file", sink);
}

bool CMp3ImportJob::Run(FILE* output)
{
    if (source_ == nullptr)
        return false;
    const int32_t flag = Mp3SourceFlag(source_);
    std::fseek(source_, 0, SEEK_END);
    const long length = std::ftell(source_);
    // Measuring left the position at the end, and the operation has to read from the start.
    std::rewind(source_);
    // The operation counts the input in 32 bits; a larger file cannot be converted whole.
    if (length < 0 || length > INT32_MAX)
        return false;
    return operation_->Convert(output, source_, static_cast<int32_t>(length), flag, progressCode_, settings_) == S_OK;
}

bool CWaveImportJob::Init(IEventManager* sink, const int32_t* bitRate, FILE* source)
{
    sink_ = sink;
    settings_ = bitRate;
    source_ = source;
    codec_ = kCodecAac;
    IAspOperation* operation = nullptr;
    if (CreateStreamOperation(kAspWaveConverter, &operation) != S_OK)
        return false;
    return AdoptOperation(operation, "WAVE Ripping file", sink);
}

bool CWaveImportJob::Run(FILE* output)
{
    if (source_ == nullptr)
        return false;
    std::rewind(source_);
    std::fseek(source_, static_cast<long>(data_.offset), SEEK_SET);
    // The size is capped to what the signed parameter can hold: 3,000,000,000 bytes are passed as
    // 2,147,483,647.
    operation_->Convert(output, source_, static_cast<int32_t>(std::min<uint32_t>(data_.size, INT32_MAX)),
                        static_cast<int32_t>(data_.sampleRate), progressCode_, settings_);
    return true;
}

// Each call of a maker returns a new job owned by the caller. The WAVE job receives its data chunk
// on construction, since Run takes the offset, size and sample rate from it.
LibraryJobMakers DefaultJobMakers()
{
    LibraryJobMakers makers;
    makers.mp3Import = [] { return std::unique_ptr<Mp3ImportJob>(new CMp3ImportJob()); };
    makers.waveImport = [](const WaveDataChunk& data) {
        return std::unique_ptr<WaveImportJob>(new CWaveImportJob(data));
    };
    makers.checkOut = [] { return std::unique_ptr<CheckOutJob>(new CCheckOutJob()); };
    return makers;
}

}  // namespace zov
