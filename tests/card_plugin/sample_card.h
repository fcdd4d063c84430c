// The sample catalogue shared by the load and save tests, and the check that a save broken at any of
// its steps leaves a card that loads with every track and playlist.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "card/plugin/sdaudio/sd_audio_info.h"
#include "tests/card_plugin/card_builder.h"
#include "tests/card_plugin/catalogue_snapshot.h"

namespace sdaudio {

constexpr unsigned kSampleDrive = 5; // E:
inline const std::string kSampleDir = "E:\\SD_AUDIO";

struct InfoDeleter {
    void operator()(CSdAudioInfo* p) const { SdAudioInfoFree(p); }
};
using InfoPtr = std::unique_ptr<CSdAudioInfo, InfoDeleter>;

InfoPtr LoadCard(CardFiles& files, int* result, SdSavedTimes times = {});

// Three tracks (one of three parts), two playlists, a picture shown by two tracks and one by none.
CardBuilder SampleCard();
CatalogueSnapshot SampleSnapshot();
// The change a save must carry: a new catalogue name.
void RenameCatalogue(CSdAudioInfo* info, const char* name);

// `prepare` gives a card that holds the sample catalogue, afresh for each run. The save of a renamed
// catalogue is broken at each of its changes in turn; every run must leave the card loading with the
// sample catalogue (failed save) or the renamed one (the save succeeded).
void ExpectEveryFailedSaveStepKeepsTheCatalogue(const std::function<CardFiles&()>& prepare);

} // namespace sdaudio
