// Own-format tracks: the time search map's offsets, and the reader -> AAC decoder -> writer chain over
// ADTS made by ffmpeg, judged against ffmpeg's own decode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "big_endian.h"
#include "platform/win32.h"
#include "stream/engine/stream_graph.h"
#include "tests/support/row_graph.h"
#include "stream/units/zov_file_reader.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

std::vector<uint8_t> Map(uint8_t rateIndex, uint16_t framesPerEntry, uint32_t count, const std::vector<uint16_t>& sizes)
{
    std::vector<uint8_t> map(8 + 2 * sizes.size());
    map[0] = rateIndex;
    be::Store16(&map[2], framesPerEntry);
    be::Store32(&map[4], count);
    for (size_t i = 0; i < sizes.size(); ++i)
        be::Store16(&map[8 + 2 * i], sizes[i]);
    return map;
}

TEST(TimeSearchMap, SeeksLandOnTheEntryTheTimeFallsIn)
{
    // 44100 Hz, 10 frames an entry: an entry spans 1024000 / 44100 x 10 = 232.2 ms.
    const auto map = Map(1, 10, 4, {100, 200, 300, 400});
    struct Case {
        uint32_t ms;
        int64_t offset;
    };
    const Case cases[] = {{0, 0}, {232, 0}, {233, 100}, {500, 300}, {900, 600}, {929, 0} /* beyond the last entry */};
    for (const Case& c : cases)
        EXPECT_EQ(MapTimeToByteOffset(map.data(), static_cast<uint32_t>(map.size()), c.ms), c.offset) << c.ms;
}

TEST(TimeSearchMap, BrokenMapsStartAtTheBlockStart)
{
    EXPECT_EQ(MapTimeToByteOffset(Map(6, 10, 2, {1, 2}).data(), 12, 5000), 0) << "an unknown rate index";
    EXPECT_EQ(MapTimeToByteOffset(Map(1, 0, 2, {1, 2}).data(), 12, 5000), 0) << "no frames an entry";
    // A count far beyond the map's bytes: only the entries the map holds are read.
    const auto huge = Map(1, 1, 0xFFFFFFFFu, {7, 7, 7});
    EXPECT_EQ(MapTimeToByteOffset(huge.data(), static_cast<uint32_t>(huge.size()), 50), 14);
    EXPECT_EQ(MapTimeToByteOffset(huge.data(), static_cast<uint32_t>(huge.size()), 500000), 0);
    EXPECT_EQ(MapTimeToByteOffset(huge.data(), 4, 50), 0) << "shorter than its header";
}

// Own-format reader, AAC decoder, file writer.
constexpr GraphTemplateRow kAdtsChainRows[] = {
    {kAspuZovFileReader, {0}, {1}}, {kAspuZovDecoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};

using Done = test_support::RunDone;

TEST(OwnFormatChain, DecodesAnAdtsBlockLikeFfmpeg)
{
    using test_support::RunQuietly;
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg makes and judges the stream";
    platform::clock::UseManualClock();
    test_support::TempFolder folder;
    const std::string adts = folder.File("in.aac");
    const std::string reference = folder.File("ref.raw");
    ASSERT_TRUE(RunQuietly("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1.5 -ac 2 -ar 44100 -c:a aac -aac_pns 0 -b:a 128k -f adts " + adts));
    ASSERT_TRUE(RunQuietly("ffmpeg -v error -i " + adts + " -f s16le -ac 2 " + reference));
    // (Noise substitution is left out: its noise is random, so no two decoders give the same samples.)
    // The block sits after 100 bytes of something else, as inside a package.
    const auto frames = testsupport::ReadFileBytes(adts);
    FILE* package = std::tmpfile();
    const std::vector<uint8_t> before(100, 0x5A);
    std::fwrite(before.data(), 1, before.size(), package);
    std::fwrite(frames.data(), 1, frames.size(), package);
    std::fwrite(before.data(), 1, before.size(), package);
    std::fseek(package, 100, SEEK_SET);
    FILE* out = std::tmpfile();
    int blockLength = static_cast<int>(frames.size()), kind = 0, rate = 44100, bits = 16, channels = 2, start = 0;
    const int ids[] = {10000, 10005, 10007, 10001, 26000, 26001, 26002, 7000};
    void* values[] = {package, &blockLength, &kind, &start, &rate, &bits, &channels, out};
    Done done;
    test_support::RowGraph graph(kAdtsChainRows);
    ASSERT_TRUE(graph.Run(&Done::Status, &Done::Error, reinterpret_cast<intptr_t>(&done), done.event, 8, ids, values));
    EXPECT_EQ(done.errors, std::vector<int>{});
    EXPECT_EQ(std::ftell(package), 100) << "the stream stands at the block start again";
    std::vector<int16_t> ours(static_cast<size_t>(std::ftell(out)) / 2);
    std::fseek(out, 0, SEEK_SET);
    ASSERT_EQ(std::fread(ours.data(), 2, ours.size(), out), ours.size());
    std::fclose(out);
    std::fclose(package);
    std::vector<int16_t> theirs;
    std::string error;
    ASSERT_TRUE(testsupport::ReadRawPcm16(reference, &theirs, &error)) << error;
    ASSERT_FALSE(ours.empty());
    // ffmpeg leaves out the decoder's first frame of priming; compare what both hold.
    const size_t skip = ours.size() > theirs.size() ? ours.size() - theirs.size() : 0;
    ASSERT_LE(skip, 2048u);
    int worst = 0;
    for (size_t i = 0; i < theirs.size() && i + skip < ours.size(); ++i)
        worst = std::max(worst, std::abs(ours[i + skip] - theirs[i]));
    EXPECT_LE(worst, 1) << "within one step of ffmpeg's decode";
    platform::clock::UseRealClock();
}

}  // namespace

namespace {

// A C stream whose first read blocks until the test lets it go, so that a reader's worker can be held
// inside its read.
struct HeldReadStream {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    static ssize_t Read(void* cookie, char*, size_t)
    {
        auto* self = static_cast<HeldReadStream*>(cookie);
        std::unique_lock<std::mutex> guard(self->lock);
        self->entered = true;
        self->changed.notify_all();
        self->changed.wait(guard, [self] { return self->released; });
        return 0;
    }
    static int Seek(void*, off64_t* position, int) { return *position == 0 ? 0 : (*position = 0, 0); }
};

struct ReaderEndCall {
    StreamGraph* graph;
    std::atomic<bool> returned{false};
    static DWORD Run(void* self)
    {
        auto* call = static_cast<ReaderEndCall*>(self);
        call->graph->End();
        call->returned = true;
        return 0;
    }
};

constexpr GraphTemplateRow kReaderOnlyRows[] = {
    {kAspuZovFileReader, {0}, {1}}, {kAspuFileWriter, {1}, {0}}, {0, {0}, {0}}};

}  // namespace

// The player closes its C stream as soon as the engine's End returns: End must not return while the
// reader's worker is still inside a read of that stream.
TEST(OwnFormatReader, EndReturnsOnlyOnceTheWorkerHasLeftItsRead)
{
    HeldReadStream held;
    cookie_io_functions_t functions{&HeldReadStream::Read, nullptr, &HeldReadStream::Seek, nullptr};
    FILE* package = fopencookie(&held, "rb", functions);
    ASSERT_NE(package, nullptr);
    std::setvbuf(package, nullptr, _IONBF, 0);
    FILE* out = std::tmpfile();
    int blockLength = 1000, kind = 0, start = 0;
    const int ids[] = {10000, 10005, 10007, 10001, 7000};
    void* values[] = {package, &blockLength, &kind, &start, out};
    test_support::RowGraph graph(kReaderOnlyRows);
    ASSERT_EQ(graph.Open(), 0);
    graph.SetParam(5, ids, values);
    ASSERT_EQ(graph.Start(), 0);
    {
        std::unique_lock<std::mutex> guard(held.lock);
        held.changed.wait(guard, [&] { return held.entered; });
    }
    ReaderEndCall call{&graph};
    DWORD id = 0;
    HANDLE ender = CreateThread(nullptr, 0, &ReaderEndCall::Run, &call, 0, &id);
    ASSERT_NE(ender, nullptr);
    // The ending thread waits for the worker; it has not returned.
    EXPECT_TRUE(platform::kernel::WaitUntilThreadBlocked(ender));
    EXPECT_FALSE(call.returned);
    {
        std::lock_guard<std::mutex> guard(held.lock);
        held.released = true;
    }
    held.changed.notify_all();
    ASSERT_EQ(WaitForSingleObject(ender, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ender);
    EXPECT_TRUE(call.returned);
    graph.Close();
    std::fclose(package);
    std::fclose(out);
}
