// A stand-in for the card plug-in's track reader: a thread that offers a given PCM stream to the frame
// callback in batches, offers again what was not consumed after 300 ms (on the layer's clock; a stop
// ends the wait at once), and ends with the end-of-track call, or with the failure call when told to.
#pragma once

#include <cstdint>
#include <vector>

#include "card_device.h"

namespace test_support {

struct FakeTrackReaderScript {
    std::vector<uint8_t> pcm;       // what the track decodes to
    uint32_t batchBytes = 32768;    // eight stereo AAC frames
    int64_t failAfterBytes = -1;    // >= 0: the reader fails once this much was consumed
};

// The table to hand the card track unit (id 23002), playing `script`. One track at a time.
const TrackReaderControlInterface* FakeTrackReader(const FakeTrackReaderScript& script);
// Bytes the callback consumed so far, and how often a batch was offered again after a short take.
uint64_t FakeTrackReaderConsumed();
int FakeTrackReaderReoffers();
// A reader was opened and not yet closed (its thread not yet joined), also after it ended in failure.
bool FakeTrackReaderHeld();

}  // namespace test_support
