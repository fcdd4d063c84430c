// Builds the management files of a small card catalogue byte by byte, for load and save tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card/plugin/sdaudio/card_files.h"

namespace sdaudio {

class CardBuilder {
public:
    CardBuilder();

    // A track made of the parts `numbers` in chain order, of `timeMs` in all; `pictures` go to its
    // first slots. Parts are listed in the index in the order given.
    void AddTrack(const std::vector<unsigned>& numbers, uint32_t timeMs, const std::vector<unsigned>& pictures = {});
    // A playlist of the tracks whose first parts are `firstNumbers`.
    void AddPlaylist(const std::vector<unsigned>& firstNumbers, const std::string& name = "");
    void AddPicture(unsigned number, unsigned uses);

    std::vector<uint8_t> PlmFile();
    std::vector<uint8_t> TkmFile();
    std::vector<uint8_t> PomFile();
    // Writes SD_AUDIO.PLM, SD_AUDIO.TKM (when any part exists) and POB000.POM (when any picture exists).
    void WriteTo(CardFiles& files, const std::string& directory);

    std::vector<uint8_t> plm, tkm, pom;

private:
    void Finish();
    std::vector<uint16_t> usedIndex_;
    unsigned tracks_ = 0;
    uint32_t totalTime_ = 0;
};

} // namespace sdaudio
