// Content files written by the system's own content-file writer, read through the content library by the
// own-files plug-in and played by their track on the simulated wave-out device on the layer's clock: what
// the device played is judged against ffmpeg's decode of the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "asp_operation.h"
#include "content_library.h"
#include "core/carf/carf_header.h"
#include "core/util/bstr_text.h"
#include "core/util/hex_ids.h"
#include "platform/kernel/clock.h"
#include "platform/wave/wave.h"
#include "tests/plugins/opened_source.h"
#include "tests/plugins/package_fixture.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/outside_tool.h"
#include "tests/support/stream/operation_playback.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

// Encodes a sine tone to AAC once for the suite and lets ffmpeg decode it into reference samples.
// For each case the test writes those same frames into a content file, opens its folder as a
// source, finds the operation behind the track's audio label and plays it on the simulated device.
// The samples collected there must match the reference in number and, within one step, in value.
// The suite's media is shared through one global pointer, and each test is skipped while that
// pointer is null.
constexpr int kOwnPlaybackRate = 44100;
constexpr int kOwnPlaybackChannels = 2;

struct OwnPlaybackMedia {
    test_support::TempFolder folder{"own-playback"};
    std::vector<uint8_t> adts;
    std::vector<int16_t> reference;  // ffmpeg's decode of the frames
};

// Set only after every step of the suite's set-up has succeeded, so non-null means that both the
// frames and the reference are non-empty.
OwnPlaybackMedia* g_ownPlaybackMedia = nullptr;

// Rewrites a content file's audio block id to 32 zero bytes, in its block header and in the description's
// AUDIO_CEL, as the writer left it when the finishing operation reported no content id.
bool GiveAudioTheIdListsId(const std::string& path)
{
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    carf::Header header;
    if (carf::DecodeHeader(bytes.data(), bytes.size(), header) != carf::kCarfOk || header.blockCount == 0)
        return false;
    // The audio block is looked for in the last place only; the type test below refuses a file
    // laid out otherwise.
    const size_t at = carf::BlockHeaderOffset(header.blockCount - 1u);
    if (at + carf::kBlockHeaderSize > bytes.size())
        return false;
    carf::BlockHeader audio;
    carf::DecodeBlockHeader(bytes.data() + at, audio);
    if (audio.type != static_cast<uint16_t>(carf::BlockType::kAudio))
        return false;
    // The description holds the id as hex text while the block header holds it as raw bytes, so
    // the text form is built from the header's id and searched for.
    std::string hex;
    zov::AppendHex(audio.blockId, carf::kIdSize, carf::kIdSize, hex);
    const auto found = std::search(bytes.begin(), bytes.end(), hex.begin(), hex.end());
    if (found == bytes.end())
        return false;
    // Here the character '0' is written, in the header below the byte 0. Both overwrite in place,
    // so no offset or length in the file changes. Nothing is altered until all checks have passed.
    std::fill_n(found, hex.size(), static_cast<uint8_t>('0'));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), carf::kIdSize, uint8_t{0});
    plugins_test::WriteFile(path, bytes);
    return true;
}

// Compares only the samples both vectors have, so the caller must check the sizes itself. The
// subtraction is done in int: 32767 - (-32768) gives 65535 without overflow.
int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    int most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

class OwnContentPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!test_support::HaveTool("ffmpeg"))
            return;
        // Owned locally until the end, because a failed ASSERT returns from this function and the
        // media must then be freed, not published.
        auto media = std::make_unique<OwnPlaybackMedia>();
        media->adts = test_support::EncodeAdts(
            test_support::SineTone(440.0, kOwnPlaybackRate, kOwnPlaybackChannels, 1.0), kOwnPlaybackRate,
            kOwnPlaybackChannels, 128000);
        ASSERT_FALSE(media->adts.empty());
        const std::string aac = media->folder.File("tone.aac");
        const std::string raw = media->folder.File("tone.raw");
        plugins_test::WriteFile(aac, media->adts);
        // The output is bare interleaved 16-bit samples with no header, the form ReadRawPcm16 is
        // given to read.
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -i " + aac + " -f s16le -y " + raw));
        std::string error;
        ASSERT_TRUE(testsupport::ReadRawPcm16(raw, &media->reference, &error)) << error;
        ASSERT_FALSE(media->reference.empty());
        g_ownPlaybackMedia = media.release();
    }
    static void TearDownTestSuite()
    {
        delete g_ownPlaybackMedia;
        g_ownPlaybackMedia = nullptr;
    }

    void SetUp() override
    {
        if (g_ownPlaybackMedia == nullptr)
            GTEST_SKIP() << "ffmpeg is not installed";
        platform::clock::UseManualClock();
        platform::wave::UseSimulatedWaveOut();
    }
    // GoogleTest runs this after a skip or a failed assertion too, so leftover played bytes and
    // the manual clock do not carry over into the next test.
    void TearDown() override
    {
        platform::test::PumpUntilIdle();
        platform::wave::test::TakePlayedBytes();
        platform::clock::UseRealClock();
    }
};

TEST_F(OwnContentPlayback, AWrittenTrackPlaysItsFramesThroughTheOwnFilesPlugIn)
{
    uint8_t encoderId[32] = {};
    for (int i = 0; i < 16; ++i)
        encoderId[i] = static_cast<uint8_t>(0x40 + i);  // a new GUID and 16 zero bytes
    struct Case {
        const char* name;
        const uint8_t* contentId;
        bool audioUnderIdListsId;
    } const cases[] = {
        {"the encoder's content id", encoderId, false},
        {"an operation that reported no content id", nullptr, false},
        {"a file whose audio block carries the id list's zero id", nullptr, true},
    };
    const std::vector<int16_t>& reference = g_ownPlaybackMedia->reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps it to one content file, which OnlyTitle depends on:
        // it returns null unless the count is exactly 1.
        test_support::TempFolder folder{"own-playback-title"};
        const std::string path =
            test_support::WriteAacContentFile(folder.path(), g_ownPlaybackMedia->adts, "Tone", c.contentId);
        ASSERT_FALSE(path.empty());
        // The id is rewritten before the source is opened, so the plug-in reads the changed file.
        // Only the part after the last separator is kept; with no separator, npos + 1 wraps to 0
        // and the whole path is used.
        if (c.audioUnderIdListsId) {
            // The writer names the file in the layer's form, with a backslash before the name.
            ASSERT_TRUE(GiveAudioTheIdListsId(folder.File(path.substr(path.find_last_of("\\/") + 1))));
        }

        // Declared after the folder and so destroyed before it: the source is closed while its
        // folder object still exists.
        plugins_test::OpenedSource source(folder.path(), kSourceOwnFiles);
        ITitle* title = source.OnlyTitle();
        ASSERT_NE(title, nullptr);
        ITrack* track = nullptr;
        ASSERT_EQ(title->GetTrackAt(1, &track), S_OK);
        BSTR cel = nullptr;
        track->GetAudioCel(&cel);
        const std::string label = zov::TakeNarrow(cel);
        intptr_t value = 0;
        // The track's audio label is the key under which the library holds the operation, as an
        // integer that is cast back to the pointer.
        ASSERT_EQ(source.Library()->FindName(label.c_str(), &value), S_OK) << label;
        auto* operation = reinterpret_cast<IAspOperation*>(value);
        ASSERT_NE(operation, nullptr);

        // Drops whatever the device played earlier, so the collected samples begin with this
        // track.
        platform::wave::test::TakePlayedBytes();
        ASSERT_EQ(track->Play(0, 0, -1, 0), S_OK);
        std::vector<int16_t> played;
        test_support::PlayUntil(operation, [&] {
            test_support::CollectPlayed(played);
            return played.size() >= reference.size();
        }, 5000);
        // The wait above ends as soon as enough samples have arrived. Running on shows any
        // surplus, which the size check then catches, and gives the operation time to stop.
        test_support::AdvanceSettled(operation, 500);
        test_support::CollectPlayed(played);
        // Starts at -1 so that a call that leaves it unwritten fails the check for 0.
        int32_t playing = -1;
        operation->IsPlaying(&playing);
        EXPECT_EQ(playing, 0) << "the track has played to its end";
        ASSERT_EQ(played.size(), reference.size());
        EXPECT_LE(LargestDifference(played, reference), 1);
    }
}

}  // namespace
