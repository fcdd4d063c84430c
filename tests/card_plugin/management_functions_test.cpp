// The plain functions of the management information: each one's result codes for null, foreign and
// refused arguments, and that they reach the operations with track, entry, list, picture and slot handles.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "big_endian.h"
#include "card/plugin/sdaudio/management_functions.h"
#include "card/plugin/sdaudio/playlist_operations.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "tests/card_plugin/memory_card_files.h"
#include "tests/card_plugin/sample_card.h"

namespace sdaudio {
namespace {

// Googletest builds a new fixture object for each test, so a test may append, delete or edit raw
// bytes without disturbing the next one. The SDA functions return 0 on success, and the ASSERT
// lines in SetUp stop a test before its body runs on a handle that was not filled in.
class ManagementFunctions : public testing::Test {
protected:
    void SetUp() override
    {
        // The sample has to be on the card before LoadCard reads it.
        SampleCard().WriteTo(files_, kSampleDir);
        // Starting at -1 means a load that never sets rc fails the check for 0 below.
        int rc = -1;
        info_ = LoadCard(files_, &rc);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(SDA_GetCatalogue(info_.get(), &catalogue_), 0u);
        ASSERT_EQ(SDA_GetPlaylist(info_.get(), 1, &road_), 0u);
        // Entry 2 of the catalogue is a track handle. Its track consists of parts 2, 3 and 6,
        // which gives the tests a first, a middle and a last part with a gap in the numbers.
        ASSERT_EQ(SDA_GetEntry(catalogue_, 2, &threeParts_), 0u);
        ASSERT_EQ(SDA_GetEntry(road_, 2, &roadEntry2_), 0u); // the track of part 1
        ASSERT_EQ(SDA_GetPicture(info_.get(), 1, &picture1_), 0u);
    }

    // Members are destroyed in reverse order, so info_ goes first, while files_ still exists.
    MemoryCardFiles files_;
    InfoPtr info_;
    // This and the four handles below are looked up through info_. The fixture releases none of
    // them, and a test that deletes what one refers to must not use it afterwards.
    SdPlaylistHandle* catalogue_ = nullptr;
    SdPlaylistHandle* road_ = nullptr;
    void* threeParts_ = nullptr;
    void* roadEntry2_ = nullptr;
    void* picture1_ = nullptr;
};

// Checks return codes only. The out variables are shared by the rows and their contents are not
// looked at.
TEST_F(ManagementFunctions, TrackFunctionsAnswerTheirCodes)
{
    SdTrackHandle unused; // a track handle not in use
    void* freeTrack = &unused;
    uint32_t u32 = 0;
    unsigned a = 0, b = 0;
    uint8_t record[256] = {};
    // The calls pass no capacity, so these arrays are sized for 999 parts rather than for the few
    // on the sample card.
    uint16_t numbers[999];
    uint32_t offsets[999], sizes[999];
    void* out = nullptr;
    // Wrapping each call in a function delays it until the loop below, where its result can be
    // reported together with the row's label.
    struct Case {
        const char* what;
        std::function<uint32_t()> call;
        uint32_t expected;
    };
    // Similar mistakes do not share one code, so a new row needs its own expected value. A null
    // handle gives kSdaInvalid from SDA_ListParts but kSdaNullHandle from SDA_GetPictureCount, and
    // a null flag pointer gives kSdaBadFlag rather than kSdaNullOut. Slot 20 is a bad number,
    // while slot 0 is a valid number with nothing in it and gives kSdaInvalid. Part 3 does belong
    // to a track, but as the middle of 2, 3, 6 it does not lead to the handle.
    const Case cases[] = {
        {"text of a free handle", [&] { return SDA_SetTrackText(freeTrack, 1, 0, record); }, kSdaInvalid},
        {"parts of a null handle", [&] { return SDA_ListParts(nullptr, &u32, numbers); }, kSdaInvalid},
        {"info with a null out", [&] { uint8_t x; return SDA_GetTrackInfo(threeParts_, &u32, &x, &x, &u32, record, &x, nullptr); }, kSdaInvalid},
        {"picture count of null", [&] { return SDA_GetPictureCount(nullptr, &u32); }, kSdaNullHandle},
        {"picture count into null", [&] { return SDA_GetPictureCount(threeParts_, nullptr); }, kSdaNullOut},
        {"picture count of a free handle", [&] { return SDA_GetPictureCount(freeTrack, &u32); }, kSdaInvalid},
        {"attributes into a null flag", [&] { return SDA_GetAttributes(threeParts_, nullptr, &b); }, kSdaBadFlag},
        {"attributes into a null value", [&] { return SDA_GetAttributes(threeParts_, &a, nullptr); }, kSdaBadValue},
        {"attribute flag 2", [&] { return SDA_SetAttributes(threeParts_, 2, 0); }, kSdaBadFlag},
        {"attribute value 3", [&] { return SDA_SetAttributes(threeParts_, 1, 3); }, kSdaBadValue},
        {"attributes of a free handle", [&] { return SDA_SetAttributes(freeTrack, 1, 1); }, kSdaInvalid},
        {"picture slot 20", [&] { return SDA_GetPictureSlot(threeParts_, 20, &out); }, kSdaBadNumber},
        {"picture slot into null", [&] { return SDA_GetPictureSlot(threeParts_, 0, nullptr); }, kSdaNullOut},
        {"an empty picture slot", [&] { return SDA_GetPictureSlot(threeParts_, 0, &out); }, kSdaInvalid},
        {"extents of null", [&] { return SDA_GetPartExtents(nullptr, &u32, offsets, sizes); }, kSdaNullHandle},
        {"position of null", [&] { return SDA_PositionToOffset(nullptr, 0, &a, &u32); }, kSdaNullHandle},
        {"coding of a free handle", [&] { return SDA_CheckCoding(freeTrack); }, kSdaInvalid},
        {"new track, MPEG-2 parameter 81", [&] { return SDA_CheckNewTrack(info_.get(), 1, 2, 81, 24000, 2, 100, 2000, 1); }, kSdaInvalid},
        {"new track, 999 parts", [&] { return SDA_CheckNewTrack(info_.get(), 0, 0, 16, 44100, 2, 100, 2000, 999); }, kSdaNoIndexRoom},
        {"plan of an hour too long", [&] { unsigned p, f; return SDA_PlanTrack(info_.get(), 0, 0, 48000, 0xFFFFFFFF, 2000, &p, &f, &u32); }, kSdaNoIndexRoom},
        {"delete parts without a list", [&] { return SDA_DeleteParts(info_.get(), nullptr, 1); }, kSdaInvalid},
        {"delete a part no track holds", [&] { const uint16_t n = 700; return SDA_DeleteParts(info_.get(), &n, 1); }, kSdaPartsDiffer},
        {"track of part 0", [&] { return SDA_TrackOfPart(info_.get(), 0, &out); }, kSdaBadNumber},
        {"track of part in a null object", [&] { return SDA_TrackOfPart(nullptr, 1, &out); }, kSdaNullHandle},
        {"track of part into null", [&] { return SDA_TrackOfPart(info_.get(), 1, nullptr); }, kSdaNullOut},
        {"track of a middle part", [&] { return SDA_TrackOfPart(info_.get(), 3, &out); }, kSdaInvalid},
        {"delete a free handle", [&] { return SDA_DeleteTrack(info_.get(), freeTrack); }, kSdaInvalid},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the label tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

// Uses a track handle and a playlist entry handle for the same kinds of call, then compares the
// track reached by part number with the one reached through the entry.
TEST_F(ManagementFunctions, TrackFunctionsReachTheTrackThroughEntriesToo)
{
    uint32_t count = 0;
    uint16_t numbers[999];
    ASSERT_EQ(SDA_ListParts(threeParts_, &count, numbers), 0u);
    // Only the first count elements were filled in, so the vector is cut to that length before
    // comparing.
    EXPECT_EQ(std::vector<uint16_t>(numbers, numbers + count), (std::vector<uint16_t>{2, 3, 6}));
    ASSERT_EQ(SDA_SetAttributes(roadEntry2_, 1, 2), 0u); // an entry handle names its track
    unsigned flag = 0, value = 0;
    ASSERT_EQ(SDA_GetAttributes(roadEntry2_, &flag, &value), 0u);
    // Packing both values into one number also catches a swap: flag 1 and value 2 give 12, swapped
    // they would give 21.
    EXPECT_EQ(flag * 10 + value, 12u);
    uint8_t record[256] = {'N', 'a', 'm', 'e'};
    ASSERT_EQ(SDA_SetTrackText(threeParts_, 1, 0, record), 0u);
    uint8_t back[256] = {};
    // c2 starts at 9 because the expected value is 0. If the call left it alone, the sum below
    // would be 19 instead of 10.
    unsigned c1 = 0, c2 = 9;
    ASSERT_EQ(SDA_GetTrackText(threeParts_, &c1, &c2, back), 0u);
    EXPECT_EQ(c1 * 10 + c2, 10u);
    EXPECT_EQ(std::memcmp(back, record, 256), 0);
    EXPECT_EQ(std::memcmp(TrackEntry(info_->tkm.data(), 6) + tkm::kText, record, 256), 0); // the last part too
    void* slot = nullptr;
    uint32_t pictures = 0;
    ASSERT_EQ(SDA_GetPictureCount(roadEntry2_, &pictures), 0u);
    EXPECT_EQ(pictures, 1u);
    ASSERT_EQ(SDA_GetPictureSlot(roadEntry2_, 0, &slot), 0u);
    void* byPart = nullptr;
    // Part 1 is the first part of its track, so it is accepted here, unlike middle part 3 in the
    // table above. The handle must be the very same pointer that the entry resolves to.
    ASSERT_EQ(SDA_TrackOfPart(info_.get(), 1, &byPart), 0u);
    void* resolved = nullptr;
    ASSERT_EQ(SDA_TrackOfEntry(roadEntry2_, &resolved), 0u);
    EXPECT_EQ(resolved, byPart);
    EXPECT_EQ(SDA_CheckCoding(threeParts_), 0u);
    // Flipping the lowest bit makes the parameter differ from the other parts whatever its value
    // was. The byte is changed directly in the loaded data, so the second check shows that
    // SDA_CheckCoding compares the parts at the time of the call.
    TrackEntry(info_->tkm.data(), 3)[tkm::kCodingParameter] ^= 1; // a middle part coded otherwise
    EXPECT_EQ(SDA_CheckCoding(threeParts_), kSdaPartsDiffer);
}

// The sample has three tracks, two playlists, and two entries in road_. The positions and loop
// starts below depend on those counts, so changing the sample card means changing them too.
TEST_F(ManagementFunctions, PlaylistFunctionsAnswerTheirCodes)
{
    SdPlaylistHandle* list = nullptr;
    void* entry = nullptr;
    EXPECT_EQ(SDA_GetPlaylist(info_.get(), 3, &list), kSdaNoPlaylist);
    EXPECT_EQ(SDA_AppendToPlaylist(catalogue_, threeParts_), kSdaCatalogueAppend);
    EXPECT_EQ(SDA_RemoveFromPlaylist(catalogue_, roadEntry2_), kSdaCatalogueRemove);
    EXPECT_EQ(SDA_RemoveFromPlaylist(road_, threeParts_), kSdaInvalid); // a track handle is no entry
    SdPlaylistHandle* second = nullptr;
    ASSERT_EQ(SDA_GetPlaylist(info_.get(), 2, &second), 0u);
    EXPECT_EQ(SDA_RemoveFromPlaylist(second, roadEntry2_), kSdaRemoveRefused); // an entry of another playlist
    // Position 3 is past the end of a playlist with two entries. The playlist move to 3 below
    // fails likewise, as there are two playlists.
    EXPECT_EQ(SDA_MoveEntry(road_, roadEntry2_, 3), kSdaEntryMoveRefused);
    EXPECT_EQ(SDA_MoveEntry(catalogue_, roadEntry2_, 1), kSdaInvalid); // the catalogue moves tracks only
    EXPECT_EQ(SDA_MovePlaylist(info_.get(), 3, road_), kSdaMoveRefused);
    EXPECT_EQ(SDA_MovePlaylist(info_.get(), 1, catalogue_), kSdaInvalid);
    // Five of the 999 places are taken, so 994 more fit and 995 do not.
    EXPECT_EQ(SDA_CheckRoom(catalogue_, 999 - 5), 0u);
    EXPECT_EQ(SDA_CheckRoom(catalogue_, 999 - 5 + 1), kSdaNoIndexRoom);
    EXPECT_EQ(SDA_GetEntry(road_, 3, &entry), kSdaInvalid);

    // Entries of the catalogue are its tracks, of a playlist its entries.
    uint32_t count = 0;
    ASSERT_EQ(SDA_GetEntryCount(catalogue_, &count), 0u);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(SDA_GetEntryCount(road_, &count), 0u);
    EXPECT_EQ(count, 2u);
    // The track moves from place 2 to place 1 and keeps its handle, so pointers held by callers
    // stay usable after a move.
    ASSERT_EQ(SDA_MoveEntry(catalogue_, threeParts_, 1), 0u);
    ASSERT_EQ(SDA_GetEntry(catalogue_, 1, &entry), 0u);
    EXPECT_EQ(entry, threeParts_);

    // A playlist fills up at 99 entries: append 192, room 192, and the catalogue refuses a 100th list.
    for (int i = 2; i < kMaxPlaylistEntries; ++i)
        ASSERT_EQ(SDA_AppendToPlaylist(road_, threeParts_), 0u);
    // The two original entries and 97 appended ones make 99. Asking for room for 0 still succeeds,
    // and the same track may appear in a playlist many times.
    EXPECT_EQ(SDA_CheckRoom(road_, 0), 0u);
    EXPECT_EQ(SDA_CheckRoom(road_, 1), kSdaAppendRefused);
    EXPECT_EQ(SDA_AppendToPlaylist(road_, roadEntry2_), kSdaAppendRefused);
    // Starts at 2 for the two playlists already there. Each pass overwrites list, which ends up
    // naming the last one created.
    for (int i = 2; i < kMaxPlaylists; ++i)
        ASSERT_EQ(SDA_CreatePlaylist(info_.get(), &list), 0u);
    EXPECT_EQ(SDA_CreatePlaylist(info_.get(), &list), kSdaCreateRefused);
    EXPECT_EQ(SdAudioLastError(), kSdPlaylistRange);
    // Relies on the refused create above having left list unchanged, so that it still names the
    // last playlist made.
    ASSERT_EQ(SDA_DeletePlaylist(info_.get(), list), 0u);
    EXPECT_EQ(SDA_DeletePlaylist(info_.get(), list), kSdaInvalid); // freed
}

// Sets and reads back a name, then follows one new track from its request through its playlist
// entry to its deletion.
TEST_F(ManagementFunctions, NamesAndANewTrackAppendedToAPlaylist)
{
    uint8_t name[200] = {'M', 'i', 'x'};
    ASSERT_EQ(SDA_SetListName(road_, 1, 0, name), 0u);
    uint8_t back[200] = {};
    unsigned c1 = 0, c2 = 0;
    ASSERT_EQ(SDA_GetListName(road_, &c1, &c2, back), 0u);
    // Compares the whole 200 bytes, so the zeros after the text have to come back as well.
    EXPECT_EQ(std::memcmp(back, name, 200), 0);
    ASSERT_EQ(SDA_GetListName(catalogue_, &c1, &c2, back), 0u);
    EXPECT_EQ(std::memcmp(back, "Card", 4), 0);

    // Part number 4 is free on the sample card, which the successful add below depends on.
    NewTrackRequest request;
    request.codingType = kCodingAac;
    request.codingParameter = 16;
    request.samplingFrequency = 44100;
    request.channels = 2;
    request.unitDurationMs = 2000;
    request.totalFrames = 200;
    NewTrackPart part;
    part.number = 4;
    // At 1024 samples per AAC frame, 200 frames at 44100 Hz last about 4.64 s. That fills two
    // units of 2000 ms and begins a third, matching the three sizes.
    part.unitSizes.assign(3, 500);
    request.parts.push_back(part);
    void* track = nullptr;
    EXPECT_EQ(SDA_AddTrack(nullptr, request, &track), kSdaInvalid);
    // Works on a copy so that request keeps its free number for the add that should succeed.
    NewTrackRequest taken = request;
    taken.parts[0].number = 1; // held by a track
    EXPECT_EQ(SDA_AddTrack(road_, taken, &track), kSdaAddFailed);
    ASSERT_EQ(SDA_AddTrack(road_, request, &track), 0u);
    uint32_t count = 0;
    ASSERT_EQ(SDA_GetEntryCount(road_, &count), 0u);
    // Two entries plus the one from the successful add. The refused add before it must not have
    // left an entry behind.
    ASSERT_EQ(count, 3u);
    void* last = nullptr;
    void* resolved = nullptr;
    ASSERT_EQ(SDA_GetEntry(road_, 3, &last), 0u);
    ASSERT_EQ(SDA_TrackOfEntry(last, &resolved), 0u);
    EXPECT_EQ(resolved, track);
    uint32_t time = 0, hz = 0;
    // coding starts at 9 so that the expected 0 can only come from the call.
    uint8_t coding = 9, parameter = 0, isrc[10], byte55 = 0, channels = 0;
    ASSERT_EQ(SDA_GetTrackInfo(track, &time, &coding, &parameter, &hz, isrc, &byte55, &channels), 0u);
    EXPECT_EQ(coding, 0);
    EXPECT_EQ(hz, 44100u);
    EXPECT_EQ(channels, 2);
    // Deleting the track also takes its entry out of road_, which brings the count from 3 back to
    // 2.
    ASSERT_EQ(SDA_DeleteTrack(info_.get(), track), 0u);
    ASSERT_EQ(SDA_GetEntryCount(road_, &count), 0u);
    EXPECT_EQ(count, 2u);
}

// Goes from refused arguments to one picture attached to two tracks, watching the use count in its
// stored entry rise and fall.
TEST_F(ManagementFunctions, PictureFunctionsAnswerTheirCodesAndCountUses)
{
    void* out = nullptr;
    struct Fields {
        unsigned number, d1, d2, d3, d4;
    };
    // Each row breaks one field and keeps the others acceptable: numbers 0 and 1000, then one
    // display value at a time. The add further down succeeds with display values 2, 0, 1, 0, so 3
    // in the first and 2 in the third are just over what is accepted there.
    const Fields refused[] = {{0, 0, 0, 0, 0}, {1000, 0, 0, 0, 0}, {7, 3, 0, 0, 0},
                              {7, 0, 1, 0, 0}, {7, 0, 0, 2, 0}, {7, 0, 0, 0, 1}};
    for (const Fields& f : refused)
        EXPECT_EQ(SDA_AddPicture(info_.get(), f.number, f.d1, f.d2, f.d3, f.d4, 10, 0, &out), kSdaBadPictureFields)
            << f.number << " " << f.d1 << f.d2 << f.d3 << f.d4;
    EXPECT_EQ(SDA_AddPicture(nullptr, 7, 0, 0, 0, 0, 10, 0, &out), kSdaNullHandle);
    EXPECT_EQ(SDA_AddPicture(info_.get(), 7, 0, 0, 0, 0, 10, 0, nullptr), kSdaNullOut);
    EXPECT_EQ(SDA_AddPicture(info_.get(), 4, 0, 0, 0, 0, 10, 0, &out), kSdaInvalid); // number 4 is taken
    EXPECT_EQ(SDA_GetPicture(info_.get(), 1000, &out), kSdaBadNumber);
    // 9 is a possible number with no picture behind it, hence a different code from 1000, which is
    // out of range.
    EXPECT_EQ(SDA_GetPicture(info_.get(), 9, &out), kSdaInvalid);
    EXPECT_EQ(SDA_DeletePicture(info_.get(), nullptr), kSdaNullHandle);
    EXPECT_EQ(SDA_AttachPicture(nullptr, picture1_), kSdaNullHandle);
    // A null picture is reported as kSdaNullOut even though it is an input here.
    EXPECT_EQ(SDA_AttachPicture(threeParts_, nullptr), kSdaNullOut);
    EXPECT_EQ(SDA_DetachPicture(roadEntry2_, picture1_), kSdaInvalid); // a picture handle is no slot

    uint32_t count = 0;
    uint16_t numbers[3];
    // Numbers 1 and 4 are taken, so the three lowest free ones are 2, 3 and 5.
    ASSERT_EQ(SDA_FreePictureNumbers(info_.get(), 3, &count, numbers), 0u);
    EXPECT_EQ(std::vector<uint16_t>(numbers, numbers + count), (std::vector<uint16_t>{2, 3, 5}));
    void* picture = nullptr;
    ASSERT_EQ(SDA_AddPicture(info_.get(), 5, 2, 0, 1, 0, 1234, kPictureFile, &picture), 0u);
    // The low digits of the entry count the uses: 0x4000 when just added, 0x4002 after two
    // attaches, 0x4001 after one detach.
    EXPECT_EQ(PictureEntry(info_->pom.data(), 5), 0x4000);
    ASSERT_EQ(SDA_AttachPicture(threeParts_, picture), 0u);
    ASSERT_EQ(SDA_AttachPicture(roadEntry2_, picture), 0u);
    EXPECT_EQ(PictureEntry(info_->pom.data(), 5), 0x4002);
    ASSERT_EQ(SDA_GetPictureUses(picture, &count), 0u);
    EXPECT_EQ(count, 2u);
    void* slot = nullptr;
    ASSERT_EQ(SDA_GetPictureSlot(roadEntry2_, 1, &slot), 0u); // after picture 1 in slot 0
    SdaPictureInfo described;
    ASSERT_EQ(SDA_GetPictureInfo(slot, &described), 0u); // a slot names its picture
    EXPECT_EQ(described.number, 5);
    EXPECT_EQ(described.display1, 2);
    EXPECT_EQ(described.display3, 1);
    EXPECT_EQ(described.availability, kPictureMissing); // no POB005 file on the card
    CSdAudioInfo* owner = nullptr;
    ASSERT_EQ(SDA_ObjectOfPicture(slot, &owner), 0u);
    EXPECT_EQ(owner, info_.get());
    // Detaching takes the slot handle obtained from this same track. The use by threeParts_
    // remains, and so does picture 1 in the other slot, which is why both counts end at 1.
    ASSERT_EQ(SDA_DetachPicture(roadEntry2_, slot), 0u);
    EXPECT_EQ(PictureEntry(info_->pom.data(), 5), 0x4001);
    uint32_t left = 0;
    ASSERT_EQ(SDA_GetPictureCount(roadEntry2_, &left), 0u);
    EXPECT_EQ(left, 1u);
}

} // namespace
} // namespace sdaudio
