/*
 * Builds the playlist, track and picture management images in memory. The constructor starts them
 * empty at full size, and the Add methods write big-endian fields straight into them. Index
 * entries, track count and total time are only collected on the way; Finish writes them when the
 * playlist file is asked for, directly or through WriteTo. Numbers and lengths are not checked, so
 * callers must keep them within the tables.
 */
#include "tests/card_plugin/card_builder.h"

#include <cstring>

#include "big_endian.h"
#include "card/plugin/sdaudio/picture_manager_file.h"
#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/track_manager_file.h"

namespace sdaudio {

CardBuilder::CardBuilder() : plm(kPlmImageSize), tkm(kTkmImageSize), pom(kPomImageSize)
{
    InitNewPlaylistManager(plm.data());
    InitNewTrackManager(tkm.data());
    InitNewPictureManager(pom.data());
}

void CardBuilder::AddTrack(const std::vector<unsigned>& numbers, uint32_t timeMs, const std::vector<unsigned>& pictures)
{
    const size_t n = numbers.size();
    for (size_t i = 0; i < n; ++i) {
        // Parts 5, 9, 12 become first, middle and last, linked 5 to 9 to 12 to 0; a zero link ends
        // the chain.
        const unsigned kind = n == 1 ? kOnlyPart : i == 0 ? kFirstPart : i + 1 == n ? kLastPart : kMiddlePart;
        uint8_t* e = TrackEntry(tkm.data(), numbers[i]);
        be::Store16(e + tkm::kKind, uint16_t(kind));
        be::Store16(e + tkm::kNext, uint16_t(i + 1 < n ? numbers[i + 1] : 0));
        // The first part carries the time of the whole track and the others an even share: 60000
        // ms over two parts gives 60000 and 30000.
        be::Store32(e + tkm::kTime, i == 0 ? timeMs : timeMs / uint32_t(n));
        e[tkm::kCodingType] = 0;
        e[tkm::kCodingParameter] = 16;
        e[tkm::kCodingFormat] = 0x12; // 44,100 Hz, two channels
        be::Store32(e + tkm::kFirstUnitOffset, 0);
        be::Store32(e + tkm::kUnitBytes, 3000);
        be::Store32(e + tkm::kUnitCount, 3);
        be::Store16(e + tkm::kUnitDuration, 2000);
        for (int u = 0; u < 3; ++u)
            be::Store16(e + tkm::kTimeMap + 2 * u, 1000);
        // Each part of the chain gets the same references.
        for (size_t p = 0; p < pictures.size(); ++p) {
            PictureReference ref;
            ref.number = uint16_t(pictures[p]);
            be::Store32(e + tkm::kPictureRefs + 4 * p, EncodePictureReference(ref));
        }
        usedIndex_.push_back(MakeIndexEntry(numbers[i], kind));
    }
    ++tracks_;
    totalTime_ += timeMs;
}

void CardBuilder::AddPlaylist(const std::vector<unsigned>& firstNumbers, const std::string& name)
{
    // The count kept in the image gives the new playlist its number, starting at 1.
    const unsigned n = be::Load16(plm.data() + plm::kPlaylistCount) + 1u;
    be::Store16(plm.data() + plm::kPlaylistCount, uint16_t(n));
    uint8_t* r = PlaylistRecord(plm.data(), int(n));
    std::memcpy(r + plrec::kId, "A3", 2);
    be::Store16(r + plrec::kNumber, uint16_t(n));
    be::Store16(r + plrec::kEntryCount, uint16_t(firstNumbers.size()));
    be::Store16(r + plrec::kCreated, 1);
    if (!name.empty()) {
        be::Store16(r + plrec::kNameCode1, 1);
        // Copied without a terminator or a length check, so the name must fit its field.
        std::memcpy(r + plrec::kName, name.data(), name.size());
    }
    for (size_t j = 0; j < firstNumbers.size(); ++j)
        be::Store16(r + plrec::kEntries + 2 * j, uint16_t(firstNumbers[j]));
}

void CardBuilder::AddPicture(unsigned number, unsigned uses)
{
    // `uses` shares the word with 0x4000 and must stay below it: 3 uses give 0x4003.
    SetPictureEntry(pom.data(), number, uint16_t(0x4000 | uses));
    SetPictureCount(pom.data(), PictureCount(pom.data()) + 1);
}

// Fills the index with all 999 part numbers: used ones in the order added, then the rest
// ascending. With parts 9 and 5 it reads 9, 5, 1, 2, 3, 4, 6 and so on. A number added twice would
// push the index past 999 entries. It can run again, but overwrites hand-made changes to these
// fields.
void CardBuilder::Finish()
{
    std::vector<bool> used(1000, false);
    int pos = 0;
    for (uint16_t e : usedIndex_) {
        SetIndexEntry(plm.data(), pos++, e);
        used[IndexNumber(e)] = true;
    }
    for (unsigned n = 1; n <= 999; ++n) {
        if (!used[n])
            SetIndexEntry(plm.data(), pos++, MakeIndexEntry(n, kUnusedPart));
    }
    be::Store16(plm.data() + plm::kTrackCount, uint16_t(tracks_));
    be::Store16(plm.data() + plm::kUsedCount, uint16_t(usedIndex_.size()));
    be::Store32(plm.data() + plm::kTotalTime, totalTime_);
}

std::vector<uint8_t> CardBuilder::PlmFile()
{
    Finish();
    return std::vector<uint8_t>(plm.begin(), plm.begin() + ptrdiff_t(PlaylistManagerFileSize(plm.data())));
}

std::vector<uint8_t> CardBuilder::TkmFile()
{
    // Cut after the highest entry in use, so gaps below it stay in the file.
    return std::vector<uint8_t>(tkm.begin(), tkm.begin() + ptrdiff_t(kTkmEntrySize * HighestWrittenEntry(tkm.data())));
}

std::vector<uint8_t> CardBuilder::PomFile() { return pom; }

void CardBuilder::WriteTo(CardFiles& files, const std::string& directory)
{
    const std::vector<uint8_t> p = PlmFile();
    files.WriteNewFile(directory + "\\SD_AUDIO.PLM", p.data(), p.size());
    const std::vector<uint8_t> t = TkmFile();
    if (!t.empty())
        files.WriteNewFile(directory + "\\SD_AUDIO.TKM", t.data(), t.size());
    if (PictureCount(pom.data()) != 0)
        files.WriteNewFile(directory + "\\POB000.POM", pom.data(), pom.size());
}

} // namespace sdaudio
