/*
 * Takes a Play from a label to a started graph and down again. Play() resolves the label to a path
 * and byte range, loads the optional map, opens the file, lets PrepareEngine() claim the engine,
 * and leaves the format to the subclass's PlayStream(), which ends in SetAndStart(). The engine
 * belongs to the class, not the object, and engine.current names the player that holds it.
 * StopEngine() ends the graph but does not close the engine; ReleaseEngine() does.
 */
#include "stream/operations/players.h"

#include <cstring>

#include "codecs/aac/common/sampling_rates.h"
#include "core/util/references.h"
#include "platform/files/files.h"
#include "stream/operations/byte_buffer.h"

namespace asp {

HRESULT CAspPlayer::PrepareEngine()
{
    ClassEngine& engine = Engine();
    StreamEngine* stream = GetEngine();
    bool keep = false;
    // A linger timer left by StopEngine() lets a replay reuse the open engine: if engine.current
    // is still this player, only the started mark is cleared and Open() below is skipped.
    if (FlushLingerTimer(this)) {
        StopLingerTimer(this);
        if (engine.current == this) {
            stream->ClearStarted();
            keep = true;
        }
    }
    if (!keep && stream->Open() != 0) {
        stream->Close();
        return kEngineCannotOpen;
    }
    engine.current = this;
    AttachCallbacks(true);
    return S_OK;
}

HRESULT CAspPlayer::SetAndStart(int count, const int ids[], void* values[], int32_t startTime)
{
    StreamEngine* stream = GetEngine();
    HRESULT result = S_OK;
    if (stream->SetParam(count, ids, values) != 0) {
        result = kEngineRefusesParameters;
    } else if (stream->Start() != 0) {
        // Only a failed Start() is followed by End(); refused parameters go straight to the detach
        // and Close() that both failures share.
        stream->End();
        result = kEngineCannotStart;
    }
    if (result != S_OK) {
        AttachCallbacks(false);
        stream->Close();
        return result;
    }
    OnPlayStarted(startTime);
    return S_OK;
}

HRESULT CAspZovPlayer::Init(const char* description, IEventManager* sink, int32_t unused)
{
    CloseStream();
    offset_ = 0;
    length_ = 0;
    found_ = false;
    return CAspPlayer::Init(description, sink, unused);
}

bool CAspZovPlayer::ResolveLabel(std::string& path)
{
    zov::ResolvedPackUrl resolved;
    if (zov::ResolvePackUrl(description_, resolved, EventSink())) {
        path = resolved.path;
        offset_ = resolved.offset;
        length_ = resolved.size;
        found_ = resolved.found;
        std::memcpy(packageId_, resolved.packageId, sizeof packageId_);
        std::memcpy(blockId_, resolved.blockId, sizeof blockId_);
        return true;
    }
    // A label that is no pack reference is taken as a plain file path and read from offset 0.
    path = description_;
    offset_ = 0;
    length_ = 0;
    std::memset(blockId_, 0, sizeof blockId_);
    return false;
}

void CAspZovPlayer::CloseStream()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
}

HRESULT CAspZovPlayer::Play(const char* mapReference, int32_t startTime, int32_t startAddress, int32_t, int32_t)
{
    std::string path;
    ResolveLabel(path);
    if (mapReference != nullptr && *mapReference != '\0') {
        zov::ResolvedPackUrl map;
        if (zov::ResolvePackUrl(mapReference, map, EventSink()) && map.size != 0) {
            // The size is rounded up to a multiple of four and the tail stays zero: 10 bytes give
            // a 12-byte buffer.
            auto bytes = std::make_shared<std::vector<uint8_t>>((map.size + 3u) & ~3u, 0);
            ReadFileRange(map.path.c_str(), map.offset, map.size, bytes->data());
            map_ = std::move(bytes);
        }
    }
    CloseStream();
    if (path.empty() || (stream_ = win_fopen(path.c_str(), "rb")) == nullptr)
        return E_INVALIDARG;
    const HRESULT prepared = PrepareEngine();
    if (prepared != S_OK) {
        CloseStream();
        return prepared;
    }
    std::fseek(stream_, static_cast<long>(offset_), SEEK_SET);
    std::memcpy(contentId_, blockId_, sizeof contentId_);
    return PlayStream(startTime, startAddress);
}

HRESULT CAspZovPlayer::StopEngine()
{
    // Until a player of the class plays there is no engine to stop; asking for it would build the whole
    // play graph (effects included) only to end it, as every title does when the library closes.
    if (StreamEngine* stream = Engine().engine) {
        // Asked before End(), so the timer is armed only for a graph that was started.
        if (stream->IsStarted())
            StartLingerTimer(this);
        stream->End();
    }
    CloseStream();
    AttachCallbacks(false);
    return S_OK;
}

HRESULT CAspZovPlayer::ReleaseEngine(int32_t)
{
    // The engine is the class's: another player of the class that has it open keeps it.
    ClassEngine& engine = Engine();
    if (engine.current != nullptr && engine.current != this)
        return S_OK;
    if (engine.engine != nullptr)
        engine.engine->Close();
    engine.current = nullptr;
    return S_OK;
}

void ProbeAdtsHeader(FILE* stream, int32_t* rate, int32_t* bits, int32_t* channels)
{
    const long position = std::ftell(stream);
    uint8_t header[7] = {};
    const bool read = std::fread(header, 1, sizeof header, stream) == sizeof header;
    std::fseek(stream, position, SEEK_SET);
    // On a short read or a missing sync word the outputs keep what the caller put there.
    if (!read || header[0] != 0xFF || header[1] < 0xF0)
        return;
    // The decoder's rates (indices 3 to 8, 48 down to 16 kHz) as the header gives them, so a 24, 22.05 or
    // 16 kHz track is not played as 44.1 kHz; any other index plays as 44.1 kHz.
    const int index = (header[2] >> 2) & 0x0F;
    *rate = index >= 3 && index <= 8 ? static_cast<int32_t>(codecs::aac::SamplingRate(index)) : 44100;
    *channels = (header[2] & 1) * 4 + (header[3] >> 6);
    *bits = 16;
}

}  // namespace asp
