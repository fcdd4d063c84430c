// The two card-family units no graph template uses, each behind the own-format reader in a graph of its
// own: the ADTS decoder (24) gives the PCM the own-format decoder gives and ends a stream whose sync is
// lost with its error; the group writer (22) spreads the frames over its files in groups, sizes every
// group in its table and counts the frames, also when the frames outlast one pass over the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/stream_graph.h"
#include "tests/support/row_graph.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

// Each row names a unit, the connections it reads and the connections it writes. Here the reader
// writes 1, the decoder turns 1 into 2 and the file writer takes 2. A row of zeros ends the table,
// so it must stay last.
constexpr GraphTemplateRow kDecoderRows[] = {
    {kAspuZovFileReader, {0}, {1}}, {kAspuSdDecoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};
constexpr GraphTemplateRow kOwnDecoderRows[] = {
    {kAspuZovFileReader, {0}, {1}}, {kAspuZovDecoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};
constexpr GraphTemplateRow kWriterRows[] = {{kAspuZovFileReader, {0}, {1}}, {kAspuSdWriter, {1}, {0}}, {0, {0}, {0}}};

// Collects what a run reports through the two static callbacks, which get the object's address
// back as their user value. The object must therefore outlive the run. The event is manual-reset:
// once a run has finished it stays set until ResetEvent.
struct Owner {
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::mutex lock;
    std::vector<int> status;
    std::vector<int> errors;
    std::vector<std::string> errorTexts;
    ~Owner() { CloseHandle(done); }
    static void Status(int code, const void*, intptr_t user)
    {
        auto* self = reinterpret_cast<Owner*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->status.push_back(code);
        if (code == kAspuStatusFinished)
            SetEvent(self->done);
    }
    static void Error(int code, const char* text, intptr_t user)
    {
        auto* self = reinterpret_cast<Owner*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->errors.push_back(code);
        // The text is copied into a string here, so the lists do not depend on the caller's buffer
        // after the callback returns.
        self->errorTexts.push_back(text);
    }
};

std::vector<uint8_t> ReadAll(FILE* file)
{
    // The size is taken from the current position, so the file must still stand at the end of what
    // was written. After a rewind this would give an empty result.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    return bytes;
}

std::vector<size_t> FrameLengths(const std::vector<uint8_t>& adts)
{
    std::vector<size_t> lengths;
    // A frame is read only where 7 more bytes remain, which keeps the header bytes used below in
    // range. The data must start on a frame boundary.
    for (size_t at = 0; at + 7 <= adts.size();) {
        // The 13-bit length is split over three header bytes: 2 bits, 8 bits and 3 bits. Bytes
        // 0x80, 0x20, 0x5F give 0 + 256 + 2 = 258. It counts the header too, so adding it lands on
        // the next frame.
        const size_t length = ((adts[at + 3] & 3u) << 11) | (size_t(adts[at + 4]) << 3) | (adts[at + 5] >> 5);
        lengths.push_back(length);
        at += length;
    }
    return lengths;
}

class CardFamilyUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::HaveTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg makes the stream";
        const std::string path = folder_.File("in.aac");
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -f lavfi -i sine=frequency=660:duration=1.5 -ac 2 "
                                             "-ar 44100 -c:a aac -b:a 96k -f adts " + path));
        adts_ = testsupport::ReadFileBytes(path);
        // The tests rely on this minimum: one breaks frame 30, and the layout of 2 files x 3
        // groups x 4 frames takes 24 frames a pass, so more than 50 frames need a third pass.
        ASSERT_GT(FrameLengths(adts_).size(), 50u);
    }

    // Runs the rows over `adts` with the parameters beyond the reader's; answers once the run finished.
    void Run(const GraphTemplateRow* rows, const std::vector<uint8_t>& adts, std::vector<int> ids,
             std::vector<void*> values)
    {
        FILE* in = std::tmpfile();
        std::fwrite(adts.data(), 1, adts.size(), in);
        // Writing left the position at the end; the reader has to start at the first byte.
        std::fseek(in, 0, SEEK_SET);
        int length = static_cast<int>(adts.size()), kind = 0, start = 0;
        // ids and values are parallel lists, so both additions must keep the same order and count.
        // The file goes in as itself, the numbers by address, which is why they are locals that
        // live through the run.
        ids.insert(ids.end(), {10000, 10005, 10007, 10001});
        values.insert(values.end(), {in, &length, &kind, &start});
        test_support::RowGraph graph(rows);
        EXPECT_TRUE(graph.Run(&Owner::Status, &Owner::Error, reinterpret_cast<intptr_t>(&owner_), owner_.done,
                              static_cast<int>(ids.size()), ids.data(), values.data(), 60000))
            << "the run never finished";
        std::fclose(in);
    }

    // firstId selects the parameter block of the decoder in the rows: rate, bits and channels take
    // three consecutive ids from it. It must match the rows, as 24000 does for kDecoderRows and
    // 26000 for kOwnDecoderRows.
    std::vector<uint8_t> Decode(const GraphTemplateRow* rows, int firstId, const std::vector<uint8_t>& adts)
    {
        FILE* out = std::tmpfile();
        int rate = 44100, bits = 16, channels = 2;
        Run(rows, adts, {firstId, firstId + 1, firstId + 2, 7000}, {&rate, &bits, &channels, out});
        std::vector<uint8_t> pcm = ReadAll(out);
        std::fclose(out);
        return pcm;
    }

    test_support::TempFolder folder_;
    std::vector<uint8_t> adts_;
    Owner owner_;
};

TEST_F(CardFamilyUnits, AdtsDecoderGivesTheOwnFormatDecodersPcm)
{
    const std::vector<uint8_t> ours = Decode(kDecoderRows, 24000, adts_);
    EXPECT_TRUE(owner_.errors.empty());
    Owner other;
    std::swap(owner_.status, other.status);
    // The event is still set from the first decode; without the reset the second run would look
    // finished at once.
    ResetEvent(owner_.done);
    const std::vector<uint8_t> reference = Decode(kOwnDecoderRows, 26000, adts_);
    // An AAC frame holds 1024 samples, so 1024 x 2 channels x 2 bytes = 4096 bytes of PCM per
    // frame.
    ASSERT_EQ(ours.size(), FrameLengths(adts_).size() * 4096);
    EXPECT_TRUE(ours == reference);
}

TEST_F(CardFamilyUnits, AdtsDecoderEndsALostSyncWithItsError)
{
    std::vector<uint8_t> broken = adts_;
    const std::vector<size_t> frames = FrameLengths(adts_);
    // The lengths of frames 0 to 29 add up to the offset where frame 30 starts.
    const size_t at = std::accumulate(frames.begin(), frames.begin() + 30, size_t{0});
    broken[at] = 0x00;  // the sync word of frame 30
    const std::vector<uint8_t> pcm = Decode(kDecoderRows, 24000, broken);
    EXPECT_LT(pcm.size(), frames.size() * 4096) << "the frames after the lost sync are not decoded";
    std::lock_guard<std::mutex> guard(owner_.lock);
    EXPECT_EQ(owner_.errors, std::vector<int>{21});  // the graph keeps the 1000 before it
    ASSERT_EQ(owner_.errorTexts.size(), 1u);
    EXPECT_EQ(owner_.errorTexts[0], std::string("(24,371) \n"));
}

TEST_F(CardFamilyUnits, GroupWriterSpreadsTheFramesOverItsFilesAndSizesEveryGroup)
{
    const std::vector<size_t> frames = FrameLengths(adts_);
    const struct Layout {
        const char* what;
        int files, groups, framesPerGroup;
    } layouts[] = {{"one pass with a short last group", 3, 4, 7}, {"several passes over the files", 2, 3, 4}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        std::vector<FILE*> files;
        for (int f = 0; f < l.files; ++f)
            files.push_back(std::tmpfile());
        // Every entry starts as 0xEEEE, with one more than the groups need. The comparison at the
        // end thus also catches a write past the table or into a group no frame reached.
        std::vector<uint16_t> table(static_cast<size_t>(l.files * l.groups) + 1, 0xEEEE);
        int fileCount = l.files, framesPerGroup = l.framesPerGroup, groups = l.groups, written = -1;
        int expected = static_cast<int>(adts_.size());
        owner_.status.clear();
        ResetEvent(owner_.done);
        Run(kWriterRows, adts_, {22000, 22002, 22003, 22004, 22005, 22006, 22007},
            {files.data(), &fileCount, &framesPerGroup, &groups, table.data(), &written, &expected});

        // What each file and table entry must hold, dealt out frame by frame as the writer does.
        std::vector<std::vector<uint8_t>> expectFiles(static_cast<size_t>(l.files));
        std::vector<uint16_t> expectTable(table.size(), 0xEEEE);
        size_t at = 0, frame = 0;
        // Frames fill a group, groups fill a file, then the next file follows. With 2 files, 3
        // groups and 4 frames, frames 0-11 go to file 0, 12-23 to file 1, and frame 24 is appended
        // to file 0 again.
        while (frame < frames.size()) {
            for (int f = 0; f < l.files && frame < frames.size(); ++f) {
                for (int g = 0; g < l.groups && frame < frames.size(); ++g) {
                    size_t bytes = 0;
                    for (int n = 0; n < l.framesPerGroup && frame < frames.size(); ++n, ++frame) {
                        expectFiles[f].insert(expectFiles[f].end(), adts_.begin() + static_cast<long>(at),
                                              adts_.begin() + static_cast<long>(at + frames[frame]));
                        at += frames[frame];
                        bytes += frames[frame];
                    }
                    // Assigned, not added: a later pass replaces the size of an earlier one, while
                    // the files keep the bytes of both. File 1, group 2 of 3 is entry 1 x 3 + 2 =
                    // 5.
                    expectTable[static_cast<size_t>(f * l.groups + g)] = static_cast<uint16_t>(bytes);
                }
            }
        }
        for (int f = 0; f < l.files; ++f) {
            EXPECT_TRUE(ReadAll(files[f]) == expectFiles[f]) << "file " << f;
            std::fclose(files[f]);
        }
        EXPECT_EQ(table, expectTable);
        EXPECT_EQ(written, static_cast<int>(frames.size()));
        std::lock_guard<std::mutex> guard(owner_.lock);
        EXPECT_TRUE(owner_.errors.empty());
        ASSERT_GE(owner_.status.size(), 2u);
        // The last report before the finish must be a progress one; the size check above keeps
        // this index valid.
        EXPECT_EQ(owner_.status[owner_.status.size() - 2], kAspuStatusProgress);
        EXPECT_EQ(owner_.status.back(), kAspuStatusFinished);
    }
}

}  // namespace
