// What the library drives of the jobs it holds (a file import or a check-out to a card playlist), and
// the makers that create them. The job classes register their makers; until one is registered for a
// kind, that kind of job does not start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "content_model.h"
#include "platform/ole/ole.h"

class IEventManager;

namespace zov {

class LibraryJob {
public:
    virtual ~LibraryJob() = default;
    virtual bool StopHook() = 0;  // the stop step of a cancel
    virtual bool Finish() = 0;    // stops the operation and completes the output
};

// The content type values that the library hands to Begin.
constexpr int32_t kImportTypeMp3 = 2;
constexpr int32_t kImportTypeWave = 4;

// Virtual bases: a job class derives from the common job base and from the interface of its kind.
class ImportJob : public virtual LibraryJob {
public:
    // True when the import runs; on false the output is already removed and the caller runs Finish.
    virtual bool Begin(const char* folder, BSTR* fileName, const char* name, const char* romanizedName,
                       const char* artist, const char* romanizedArtist, void* extraFiles, int32_t progressCode,
                       int32_t contentType, int32_t withDescription) = 0;
};

// The modes of an MP3 import: converted to AAC, or its MP3 frames taken over as they are.
constexpr int32_t kModeMp3ToAac = 0;
constexpr int32_t kModeMp3Frames = 1;

class Mp3ImportJob : public virtual ImportJob {
public:
    virtual bool Init(IEventManager* sink, const int32_t* bitRate, FILE* source, int32_t mode) = 0;
};

class WaveImportJob : public virtual ImportJob {
public:
    virtual bool Init(IEventManager* sink, const int32_t* bitRate, FILE* source) = 0;
};

class CheckOutJob : public LibraryJob {
public:
    virtual bool Start(IEventManager* sink, ITrack** tracks, int32_t count, uint32_t device, uint32_t playlist) = 0;
};

// Where a WAVE import reads: the "fmt " sample rate and the "data" chunk.
struct WaveDataChunk {
    uint32_t sampleRate = 0;
    uint32_t size = 0;
    uint32_t offset = 0;  // from the start of the file
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
};

struct LibraryJobMakers {
    std::function<std::unique_ptr<Mp3ImportJob>()> mp3Import;
    std::function<std::unique_ptr<WaveImportJob>(const WaveDataChunk& data)> waveImport;
    std::function<std::unique_ptr<CheckOutJob>()> checkOut;
};

// Process-wide; read on the GUI thread whenever a job starts. Holds the import jobs until a test puts its
// own makers in place.
LibraryJobMakers& JobMakers();
LibraryJobMakers DefaultJobMakers();

// The play states in which the player is playing or paused; jobs do not start then.
bool PlayerIsBusy(IEventManager* eventManager);

}  // namespace zov
