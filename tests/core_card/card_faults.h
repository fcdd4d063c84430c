// The card plug-in's control tables as the core sees them, with one step made to refuse: the forwarding
// exports of the stream processor are taken as they are, and the transfer and catalog tables are copies
// whose chosen slot answers a given code instead of calling the card plug-in.
#pragma once

#include <cstdint>
#include <functional>

#include "card_device.h"

namespace card_test {

enum class Step {
    kNone,
    kBeginTransfer,
    kStartTransferProgress,
    kOpenTransferPackage,
    kImportPackageEntriesFromFile,
    kWriteTransferTrack,
    kFinishTransferTracks,
    kSetPlaylistText,
    kInsertPlaylistTrack,
    kSetTrackText,
};

struct Faults {
    Step step = Step::kNone;
    uint32_t code = 0;
    int skip = 0;              // calls of the step that pass before it refuses
    int beginTransferCalls = 0;
    std::function<void()> beforeFinish;  // runs before the card plug-in commits a track
};

// Puts the wrapped tables in the core's place (the stream processor must be loadable); the faults are read
// at every call. Uninstall gives the core back the stream processor's own exports.
void InstallFaults(Faults* faults);
void UninstallFaults();

}  // namespace card_test
