/*
 * Describes one sample catalogue twice, as card files and as the snapshot that loading them should
 * give, and uses the pair to judge broken saves. A change to SampleCard needs the same change in
 * SampleSnapshot. The save check loads through a failing wrapper, renames, arms one failure,
 * saves, and then loads the bare card again to see which catalogue survived.
 */
#include "tests/card_plugin/sample_card.h"

#include <gtest/gtest.h>

#include <cstring>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "tests/card_plugin/failing_card_files.h"

namespace sdaudio {

InfoPtr LoadCard(CardFiles& files, int* result, SdSavedTimes times)
{
    CSdAudioInfo* raw = nullptr;
    *result = SdAudioInfoCreate(kSampleDrive, times, &raw, &files);
    return InfoPtr(raw);
}

CardBuilder SampleCard()
{
    CardBuilder card;
    // The two uses of picture 1 agree with the two tracks below that list it, and picture 4 has
    // none.
    card.AddPicture(1, 2);
    card.AddPicture(4, 0);
    card.AddTrack({1}, 3000, {1});
    card.AddTrack({2, 3, 6}, 9000);
    card.AddTrack({5}, 4000, {1});
    card.AddPlaylist({5, 1}, "Road");
    card.AddPlaylist({2});
    std::memcpy(card.plm.data() + plm::kName, "Card", 4);
    be::Store16(card.plm.data() + plm::kNameCode1, 1);
    return card;
}

CatalogueSnapshot SampleSnapshot()
{
    CatalogueSnapshot s;
    s.tracks = {{1}, {2, 3, 6}, {5}};
    s.playlists = {{5, 1}, {2}};
    s.pictures = {1, 4};
    s.name.assign(200, 0);
    std::memcpy(s.name.data(), "Card", 4);
    return s;
}

void RenameCatalogue(CSdAudioInfo* info, const char* name)
{
    // Clears the whole field first, so that no tail of a longer old name stays behind a shorter
    // new one.
    std::memset(info->plm.data() + plm::kName, 0, 200);
    std::memcpy(info->plm.data() + plm::kName, name, std::strlen(name));
}

void ExpectEveryFailedSaveStepKeepsTheCatalogue(const std::function<CardFiles&()>& prepare)
{
    CatalogueSnapshot renamed = SampleSnapshot();
    std::memset(renamed.name.data(), 0, 200);
    std::memcpy(renamed.name.data(), "Renamed", 7);

    int changes = 0;
    // Run 0 breaks nothing and sets the upper bound, which is still 0 when the loop starts; the
    // first half of the condition lets that run happen.
    for (int k = 0; k == 0 || k <= changes; ++k) {
        for (int writeCode : {kSdWriteFailed, kSdCardFull}) {
            CardFiles& disk = prepare();
            FailingCardFiles files(disk);
            int rc = -1;
            InfoPtr info = LoadCard(files, &rc);
            ASSERT_EQ(rc, 0);
            RenameCatalogue(info.get(), "Renamed");
            // Armed after the load, so that k picks a change made by the save.
            files.FailChange(k, writeCode);
            const int saved = SdAudioInfoSave(info.get(), kSampleDrive);
            if (k == 0) {
                // The undisturbed save counts the changes to break.
                ASSERT_EQ(saved, 0);
                changes = files.Changes();
                ASSERT_GT(changes, 3);
            }
            files.FailChange(0);

            int reload = -1;
            // Goes to the card itself and not through the wrapper, as a later start would find it.
            InfoPtr after = LoadCard(disk, &reload);
            ASSERT_EQ(reload, 0) << "change " << k;
            // A save may succeed although a change failed, for example when only a backup could
            // not be removed. The new name must then be on the card.
            if (saved == 0) {
                EXPECT_EQ(Snapshot(*after), renamed) << "change " << k;
            } else {
                EXPECT_EQ(saved, kSdInfoSaveFailed) << "change " << k;
                EXPECT_EQ(Snapshot(*after), SampleSnapshot()) << "change " << k;
                EXPECT_EQ(Snapshot(*info), SampleSnapshot()) << "the object is loaded again, change " << k;
            }
        }
    }
}

} // namespace sdaudio
