// The players: the common course of a Play, their stop with the linger timer, and the classes.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "stream/operations/asp_operation_base.h"

namespace asp {

class CAspPlayer : public CAspOperation {
public:
    bool IsPlayer() const override { return true; }

protected:
    using CAspOperation::CAspOperation;
    // Steps 1-3 of a Play: keep this class's lingering engine when it is ours, else open it; attach.
    // S_OK, or kEngineCannotOpen with the engine closed.
    HRESULT PrepareEngine();
    // Set the parameters and start; report the start. After a failure the callbacks are detached and the
    // engine closed.
    HRESULT SetAndStart(int count, const int ids[], void* values[], int32_t startTime);
};

// The players of the system's own content files: the AAC player (graph 30) and the MP3 player (graph 120).
class CAspZovPlayer : public CAspPlayer {
public:
    HRESULT Init(const char* description, IEventManager* sink, int32_t unused) override;
    HRESULT Play(const char* mapReference, int32_t startTime, int32_t startAddress, int32_t endTime,
                 int32_t endAddress) override;
    HRESULT StopEngine() override;
    HRESULT ReleaseEngine(int32_t reason) override;

protected:
    using CAspPlayer::CAspPlayer;
    // The label resolved: path, block offset and length, and the ids of a pack reference.
    bool ResolveLabel(std::string& path);
    virtual HRESULT PlayStream(int32_t startTime, int32_t startAddress) = 0;
    void CloseStream();

    FILE* stream_ = nullptr;
    uint32_t offset_ = 0;
    uint32_t length_ = 0;
    bool found_ = false;
    uint8_t packageId_[32] = {};
    uint8_t blockId_[32] = {};
    std::shared_ptr<std::vector<uint8_t>> map_;
};

// Reads the rate, bits and channels of an ADTS header at the stream's position, which is kept.
void ProbeAdtsHeader(FILE* stream, int32_t* rate, int32_t* bits, int32_t* channels);

}  // namespace asp
