// The CD rip graph (type 10) with the digital source: ripper, rate converter, encoder, file writer. The
// encoder is replaced by a unit that passes PCM through, so that the file holds the rip itself.
#include "rip_fixture.h"
#include "tests/support/cd/clock_driver.h"

#include "stream/engine/aspu_factory.h"
#include "stream/engine/graph_templates.h"
#include "stream/engine/stream_engine.h"
#include "stream/units/ana_cd_ripper.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/outside_tool.h"

namespace {

constexpr AspuWorkerDetails kPassDetails = {1, 2, 3, 4, 5, 6, 7, 8};

class PassThroughUnit : public CAspuWorkerUnit {
public:
    PassThroughUnit() : CAspuWorkerUnit(kPassDetails, 30000) {}
    int SetParam(int, const int[], void*[]) override { return 0; }
    // Answers the type of the unit it stands in for, the one the graph asks the maker for.
    int Type() const override { return kAspuZovEncoder; }
    const char* ClassName() const override { return "PassThroughUnit"; }

protected:
    // Copies input to output until the input ends. A negative count from Read is that end: it is
    // passed on by marking the output's end, so that the next unit sees it too, before the stream
    // is finished.
    void RunStream() override
    {
        std::vector<uint8_t> block(65536);
        while (Working()) {
            if (!WaitForInputData())
                break;
            int held = 0, got = 0;
            Input()->GetDataSize(&held);
            // Takes at most one block a round and leaves the rest for the next: of 100000 bytes
            // held, 65536 go now and 34464 after.
            Input()->Read(uint32_t(std::min<int>(held, int(block.size()))), &got, block.data());
            if (got < 0) {
                MarkOutputEnd();
                FinishStream();
                return;
            }
            // The write waits for room for the whole block; if the wait gives up, control goes
            // back to the Working check.
            if (got > 0 && WaitForOutputRoom(uint32_t(got)))
                Output()->Write(uint32_t(got), nullptr, block.data());
        }
    }
};

// Collects what the engine's callbacks report. The event is manual-reset and stays set once
// signalled, so repeated waits all see it; for the same reason each rip needs a new Done. It must
// outlive the engine, whose callbacks hold its address.
struct Done {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<int> errors;
    ~Done() { CloseHandle(event); }
};

class RipGraphTest : public RipFixture {
protected:
    void SetUp() override
    {
        RipFixture::SetUp();
        // The maker is asked for each unit by type. A null answer leaves the unit to the factory's
        // own making, which is how the real encoder gets in when passThrough_ is false. The ripper
        // is the usual one, made here so that its address can be kept.
        SetAspuMakerForTesting([this](int type) -> std::unique_ptr<CAspu> {
            if (type == kAspuZovEncoder && passThrough_)
                return std::make_unique<PassThroughUnit>();
            if (type == kAspuDigCDRipper) {
                auto unit = std::make_unique<CAspuDigCDRipper>();
                ripper_ = unit.get();
                return unit;
            }
            return nullptr;
        });
    }
    void TearDown() override
    {
        // The maker holds this fixture's address, so it is taken out before the fixture goes.
        SetAspuMakerForTesting(nullptr);
        RipFixture::TearDown();
    }

    // Rips [first, last] through the graph into a file and answers the file's bytes.
    std::vector<uint8_t> RipToFile(int first, int last, int jitter, Done& done)
    {
        FILE* file = std::tmpfile();
        int adapter = 0, target = 0, lun = 0, command = 190;
        // ids[i] goes with values[i], and SetParam below gets their count, 8. Seven values are
        // addresses of ints; the last is the FILE pointer itself.
        const int ids[] = {100, 101, 102, 105, 106, 107, 132, 110};
        void* values[] = {&adapter, &target, &lun, &command, &first, &last, &jitter, file};
        {
            // The inner block destroys the engine before the file is read back, so no unit can
            // still be writing to it.
            StreamEngine engine(kGraphCdRip);
            engine.SetErrCallback(
                [](int code, const char*, intptr_t user) {
                    auto* d = reinterpret_cast<Done*>(user);
                    // An error sets the event as well, so a rip that fails ends the wait below
                    // instead of leaving it to run on.
                    d->errors.push_back(code);
                    SetEvent(d->event);
                },
                intptr_t(&done));
            engine.SetStatusCallback(
                [](int code, const void*, intptr_t user) {
                    if (code == kAspuStatusFinished)
                        SetEvent(reinterpret_cast<Done*>(user)->event);
                },
                intptr_t(&done));
            EXPECT_EQ(engine.SetParam(8, ids, values), 0);
            EXPECT_EQ(engine.Open(), 0);
            EXPECT_EQ(engine.Start(), 0);
            // The ripper pauses between its first reads: move the clock on while it waits.
            while (WaitForSingleObject(done.event, 0) != WAIT_OBJECT_0) {
                // The event is tested again after the wait, because the stream may have finished
                // meanwhile and the clock should then stand still.
                if (ripper_ && platform::kernel::WaitUntilThreadBlocked(ripper_->WorkerThread()) &&
                    WaitForSingleObject(done.event, 0) != WAIT_OBJECT_0)
                    platform::test::AdvanceClock(50);
            }
            // The analogue source of the graph pauses after each request too. The clock moves only while
            // every unit's thread waits, so that Close's limits never pass under a worker still ending.
            test_support::RunAdvancingClock(
                [&] {
                    engine.End();
                    engine.Close();
                },
                50, UnitThreads(engine));
        }
        std::fflush(file);
        // The units wrote the file from its start, so the position after the last write is its
        // length.
        std::vector<uint8_t> bytes(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        return bytes;
    }

    // Gathers the threads the clock driver has to watch. The call is an argument of
    // RunAdvancingClock, so it is evaluated before End and Close run. The analogue ripper is asked
    // separately because it is no CAspuWorkerUnit; units of other kinds are passed over.
    static std::vector<HANDLE> UnitThreads(StreamEngine& engine)
    {
        std::vector<HANDLE> threads;
        for (int u = 0; u < engine.Graph()->UnitCount(); ++u) {
            CAspu* unit = engine.Graph()->Unit(u);
            if (auto* worker = dynamic_cast<CAspuWorkerUnit*>(unit))
                threads.push_back(worker->WorkerThread());
            else if (auto* analogue = dynamic_cast<CAspuAnaCDRipper*>(unit))
                threads.push_back(analogue->Thread());
        }
        return threads;
    }

    // Borrowed from the graph that owns the unit: valid while that engine lives, and replaced when
    // the next graph is made.
    CAspuDigCDRipper* ripper_ = nullptr;
    bool passThrough_ = true;
};

TEST_F(RipGraphTest, EachTrackOfTheDiscIsByteExactInTheFile)
{
    cdrom::SimCdSettings s;
    // Sector 340 lies in the second track and 820 in the third; the first track has no shift set.
    s.shiftAt[340] = {-2, 1};
    s.shiftAt[820] = {+3, 1};
    MapDrive(s);
    for (int track = 0; track < 3; ++track) {
        SCOPED_TRACE("track " + std::to_string(track + 1));
        Done done;
        std::vector<uint8_t> file = RipToFile(int(kTrackStart[track]), int(kTrackEnd[track]), 1, done);
        EXPECT_TRUE(done.errors.empty());
        EXPECT_TRUE(SamePcm(file, Image(kTrackStart[track], kTrackEnd[track])));
    }
}

TEST_F(RipGraphTest, TheFullGraphWritesAdtsOfTheTracksDuration)
{
    if (!test_support::HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe not found";
    // Lets the real encoder into the graph, so the file holds ADTS frames instead of PCM.
    passThrough_ = false;
    MapDrive();
    Done done;
    std::vector<uint8_t> adts = RipToFile(int(kTrackStart[1]), int(kTrackEnd[1]), 0, done);   // 6 s
    EXPECT_TRUE(done.errors.empty());
    const std::string path = (Dir() / "track2.aac").string();
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(adts.data(), 1, adts.size(), out);
    std::fclose(out);
    const std::string probe = test_support::ToolOutput(
        "ffprobe -v error -count_frames -select_streams a:0 -show_entries stream=codec_name,sample_rate,nb_read_frames "
        "-of default=noprint_wrappers=1 '" + path + "'");
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
    const size_t at = probe.find("nb_read_frames=");
    ASSERT_NE(at, std::string::npos) << probe;
    // The 15 skips the length of "nb_read_frames=". An AAC frame has 1024 samples, so 259 frames
    // give 259 * 1024 / 44100 = 6.014 s.
    const double seconds = std::atof(probe.c_str() + at + 15) * 1024 / 44100;
    // Six seconds are 264600 samples, or 258.4 frames. The tolerance of one frame, about 0.023 s,
    // accepts 258 or 259 and refuses 257 and 260.
    EXPECT_NEAR(seconds, 6.0, 1024.0 / 44100) << probe;
}

}  // namespace
