// The PCM producer of the pushed-PCM player: something outside the stream processor that, opened for a
// package's audio, writes 16-bit PCM into the push source through the entry points the engine hands out.
// No module of the system supplies one; a host (or a test) registers a factory.
#pragma once

#include <cstdint>
#include <memory>

#include "stream/units/push_source.h"

namespace asp {

class IPcmProducer {
public:
    virtual ~IPcmProducer() = default;
    virtual bool Connect(AspPushWriteFn write, AspPushQueryFreeFn room, AspPushEndFn end, void* context) = 0;
    virtual bool Position(int32_t ms) = 0;
    virtual bool Start() = 0;
    virtual bool Resume() = 0;
    // False when the producer has already given everything it had.
    virtual bool Pause() = 0;
};

using PcmProducerFactory = std::unique_ptr<IPcmProducer> (*)(const char* path, uint32_t offset, uint32_t length);

// Null: no producer can be opened, and the pushed-PCM player answers E_INVALIDARG.
void SetPcmProducerFactory(PcmProducerFactory factory);
PcmProducerFactory CurrentPcmProducerFactory();

}  // namespace asp
