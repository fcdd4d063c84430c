// The job base, the CD rip job and the import jobs over operation doubles: what each hands its operation,
// the content file each leaves, and what a failed start or a cancel leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "big_endian.h"
#include "content_model.h"
#include "core/jobs/cd_rip_job.h"
#include "core/jobs/import_jobs.h"
#include "core/util/bstr_text.h"
#include "core_factories.h"
#include "job_records.h"
#include "platform/win32.h"
#include "tests/core_jobs/job_operation_double.h"
#include "tests/core_jobs/layer_files.h"
#include "tests/support/temp_folder.h"

namespace {

using jobs_test::OperationDoubles;

using jobs_test::Bytes;
using jobs_test::Exists;

// Runs the rip and import jobs through Init, Begin and Finish, with OperationDoubles supplying the
// operation that would do the real work. The double writes its payload inside Rip or Convert, so
// the output is complete when Begin returns and no test has to wait. Its log shows what the job
// passed down, and ContentFile and Exists show what Finish left on disk. The doubles must outlive
// a job that holds an operation, because releasing the operation still writes to their log.
std::string Text(BSTR text)
{
    std::string narrow;
    zov::BstrToNarrow(text, narrow);
    SysFreeString(text);
    return narrow;
}

// The audio attribute and the audio bytes of a finished content file with a description.
struct ContentFile {
    // A 64-byte header, three 64-byte records at 64, 128 and 192, and 8 more bytes put the start
    // of the data area at 264. The description and audio records keep a big-endian length at +40.
    static constexpr size_t kArea = 64 + 3 * 64 + 8;  // description, id list, audio
    std::vector<uint8_t> bytes;
    // These are bytes 260 to 263, the last four before the data area, so the file must hold at
    // least 264 bytes.
    std::vector<uint8_t> attribute() const { return {bytes.begin() + kArea - 4, bytes.begin() + kArea}; }
    std::string description() const
    {
        // The description comes first in the data area, so its length, stored at 104, is enough to
        // cut it out.
        const uint32_t length = be::Load32(&bytes[64 + 40]);
        return {bytes.begin() + kArea, bytes.begin() + kArea + length};
    }
    std::vector<uint8_t> audio() const
    {
        // The audio offset counts from the start of the file, not from kArea.
        const uint32_t offset = be::Load32(&bytes[192 + 36]);
        const uint32_t length = be::Load32(&bytes[192 + 40]);
        return {bytes.begin() + offset, bytes.begin() + offset + length};
    }
};

class JobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock setting reaches beyond this object, so TearDown must go back to the real clock
        // for the tests that follow.
        platform::clock::UseManualClock();
        track_ = CreateCoreObject<ITrack>(kCoreTrack);
        ASSERT_NE(track_, nullptr);
        // Entry 4 stands for track 5. Its values 1, 5 and 9 come out as the first, last and
        // deemphasis arguments of Rip: 1000, 2000 and 1.
        entries_[4].values[1] = 1000, entries_[4].values[5] = 2000, entries_[4].values[9] = 1;
        rip_.hostAdapter = 1, rip_.target = 2, rip_.lun = 3, rip_.readCommand = 4;
        rip_.tracks = entries_;
        rip_.trackCount = 5;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no track to
        // release.
        if (track_ != nullptr)
            track_->Release();
        platform::clock::UseRealClock();
    }

    // A started job: Begin into the folder; the name it gave.
    std::string Begin(zov::CJob& job, int32_t kind, bool expectStart = true)
    {
        // The 7 passed below is the progress code, which the tests expect back as the last integer
        // given to Rip or Convert. The check is not fatal, so the name is returned and its BSTR
        // freed by Text even when the result is not the expected one.
        BSTR name = nullptr;
        EXPECT_EQ(job.Begin(folder_.path().c_str(), &name, "Name", nullptr, "Artist", nullptr, nullptr, 7, kind, 1),
                  expectStart);
        return Text(name);
    }

    std::string WriteSource(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_.File(name);
        // Binary mode, because some sources contain line ends and a 0x1A that must reach the file
        // unchanged.
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }

    test_support::TempFolder folder_;
    ITrack* track_ = nullptr;
    TrackRipEntry entries_[5];
    TrackRipRecord rip_;
    const std::vector<uint8_t> payload_ = std::vector<uint8_t>(500, 0x42);
};

TEST_F(JobTest, CdRipHandsTheDriveTheTrackAndTheSettingsToTheRipper)
{
    struct Case {
        int32_t framesPerRead, readPause, expectedFrames, expectedPause;
    };
    // Frames per read are kept from 1 to 55 and otherwise become 25: 55 stays 55, while 0, -1 and
    // 56 give 25. A negative pause becomes 0, so -5 gives 0, while 10 and 40 pass unchanged.
    const Case cases[] = {{0, 10, 25, 10}, {-1, -5, 25, 0}, {56, 0, 25, 0}, {1, 40, 1, 40}, {55, 0, 55, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerRead);
        OperationDoubles doubles(payload_);
        CdRipSettings settings;
        settings.values[CdRipSettings::kFramesPerRead] = c.framesPerRead;
        settings.values[CdRipSettings::kReadPause] = c.readPause;
        // A lower-case reference must parse as well; track05 gives the zero-based index 4.
        ASSERT_EQ(track_->SetAudioCel("d:\\track05.cda"), S_OK);
        std::string path;
        {
            zov::CCdRipJob job;
            ASSERT_TRUE(job.Init(nullptr, &settings, track_, &rip_));
            EXPECT_EQ(job.TrackIndex(), 4);
            path = Begin(job, kAspKindCd);
            EXPECT_EQ(doubles.log.ordinals, std::vector<int>{2});
            EXPECT_EQ(doubles.log.description, "Ripping file");
            EXPECT_EQ(doubles.log.ripArgs,
                      (std::vector<int32_t>{1, 2, 3, 4, c.expectedFrames, c.expectedPause, 4, 1000, 2000, 1, 7}));
            // This compares addresses: the ripper gets the caller's own array, so the settings
            // must outlive the run.
            EXPECT_EQ(doubles.log.settings, settings.values);
            // The payload has already been written here, yet the final name must not appear before
            // Finish.
            EXPECT_FALSE(Exists(path));
            EXPECT_TRUE(job.Finish());
            EXPECT_TRUE(job.lastFinishWrote);
        }
        // Checked once the job is destroyed, so Finish and the destructor together may stop the
        // operation only once.
        EXPECT_EQ(doubles.log.stops, 1);
        EXPECT_EQ(doubles.log.alive, 0) << "the operation is released";
        const ContentFile file{Bytes(path)};
        ASSERT_GT(file.bytes.size(), ContentFile::kArea);
        EXPECT_EQ(file.audio(), payload_);
        // The last byte is the bit rate per channel in thousands: 128000 over 2 channels is 64000,
        // hence 64.
        EXPECT_EQ(file.attribute(), (std::vector<uint8_t>{0, 1, 1, 64}));
        EXPECT_NE(file.description().find("ISRC=\"ZVCDA"), std::string::npos);
        // At 1024 samples a frame and 44100 Hz, 10 frames last 232.2 ms, cut to 232.
        EXPECT_NE(file.description().find("DURATION=\"00000232\""), std::string::npos);  // 10 frames
    }
}

TEST_F(JobTest, CdRipRefusesWhatIsNoTrackOfTheRecord)
{
    // In turn: no track path at all, track number 0, a number past the five tracks of the record,
    // a wrong extension and a missing drive.
    for (const char* cel : {"audio:x", "d:\\TRACK00.CDA", "d:\\TRACK06.CDA", "d:\\TRACK05.WAV", "TRACK05.CDA"}) {
        SCOPED_TRACE(cel);
        OperationDoubles doubles(payload_);
        ASSERT_EQ(track_->SetAudioCel(cel), S_OK);
        zov::CCdRipJob job;
        CdRipSettings settings;
        EXPECT_FALSE(job.Init(nullptr, &settings, track_, &rip_));
        EXPECT_TRUE(doubles.log.ordinals.empty()) << "nothing is created";
    }
    int32_t index = 0;
    // The parser does not see the record, so track 12 is accepted here and gives 11 although rip_
    // has five tracks.
    EXPECT_TRUE(zov::CdTrackIndexOfReference("E:\\Track12.cda", &index));
    EXPECT_EQ(index, 11);
}

TEST_F(JobTest, Mp3ModesPickTheirOperationAndCodec)
{
    struct Case {
        int32_t mode;
        int ordinal;
        int32_t variable;
        // For the variable case, 500 * 8 bits * 44100 / 11520 samples is about 15312 bits per
        // second, or 7656 per channel, so the last byte is 7. The fixed cases use the reported
        // 128000 and give 64.
        std::vector<uint8_t> attribute;
    };
    // A variable rate is averaged: 500 bytes over 10 frames of 1152 samples at 44100 Hz, per channel.
    const Case cases[] = {{0, 3, 0, {0, 1, 1, 64}}, {1, 8, 0, {5, 1, 1, 64}}, {1, 8, 1, {10, 1, 1, 7}}};
    const std::string source = WriteSource("in.mp3", std::string("\xFF\xFB\x90\x64", 4) + std::string(100, 'x'));
    for (const Case& c : cases) {
        // Two cases share mode 1, so the variable flag is added to tell them apart: 0, 10 and 11.
        SCOPED_TRACE(c.mode * 10 + c.variable);
        std::vector<uint8_t> frames = payload_;
        frames[0] = 0xFF, frames[1] = 0xFB, frames[2] = 0x90, frames[3] = 0x64;
        OperationDoubles doubles(frames, [&](jobs_test::JobOperationDouble& op) { op.variableRate = c.variable; });
        FILE* input = std::fopen(source.c_str(), "rb");
        // Lives outside the job's scope because the job hands on this very address, which is
        // compared below.
        const int32_t bitRate = 96000;
        std::string path;
        {
            zov::CMp3ImportJob job;
            ASSERT_TRUE(job.Init(nullptr, &bitRate, input, c.mode));
            path = Begin(job, zov::kImportTypeMp3);
            EXPECT_EQ(doubles.log.ordinals, std::vector<int>{c.ordinal});
            EXPECT_EQ(doubles.log.description, "MP3 Ripping file");
            EXPECT_EQ(doubles.log.convertArgs, (std::vector<int32_t>{104, 1, 7}));
            EXPECT_EQ(doubles.log.bitRate, &bitRate);
            EXPECT_EQ(doubles.log.inputPosition, 0);
            job.Finish();
        }
        // The test opened the input and closes it itself, after the job is gone.
        std::fclose(input);
        const ContentFile file{Bytes(path)};
        ASSERT_GT(file.bytes.size(), ContentFile::kArea);
        EXPECT_EQ(file.attribute(), c.attribute);
        EXPECT_NE(file.description().find("ISRC=\"ZVMP3"), std::string::npos);
    }
    zov::CMp3ImportJob other;
    OperationDoubles doubles(payload_);
    // Mode 2 must be refused before an operation is made, so the log stays empty.
    EXPECT_FALSE(other.Init(nullptr, nullptr, nullptr, 2));
    EXPECT_TRUE(doubles.log.ordinals.empty());
}

TEST_F(JobTest, HexTextProbe)
{
    // Digits, upper-case A to F, CR, LF and 0x1A keep the flag at 0. One other byte is enough for
    // 1, such as the lower-case a in the second file or the space in the last.
    const std::pair<std::string, int32_t> cases[] = {
        {"", 0}, {"0123456789ABCDEF\r\n\x1A", 0}, {"FFFB9064\r\nFFFB90a4", 1}, {std::string("\xFF\xFB", 2), 1},
        {"FF FB", 1}};
    for (const auto& [bytes, flag] : cases) {
        SCOPED_TRACE(bytes);
        const std::string path = WriteSource("probe.mp3", bytes);
        FILE* file = std::fopen(path.c_str(), "rb");
        // Moves the position off the start, so the check for 0 below shows that the probe rewinds
        // the file.
        std::fgetc(file);
        EXPECT_EQ(zov::Mp3SourceFlag(file), flag);
        EXPECT_EQ(std::ftell(file), 0);
        std::fclose(file);
    }
}

TEST_F(JobTest, WaveImportStartsAtTheDataChunkWithItsRate)
{
    OperationDoubles doubles(payload_);
    // The source is all zeros with no RIFF header, so the rate, size and offset can only come from
    // the chunk given to the job.
    const std::string source = WriteSource("in.wav", std::string(300, '\0'));
    FILE* input = std::fopen(source.c_str(), "rb");
    zov::WaveDataChunk data;
    // The chunk covers bytes 44 to 243 of the 300. Convert must get the size 200, not the file
    // length, with the input already moved to 44 and the sample rate in the format argument.
    data.sampleRate = 22050, data.size = 200, data.offset = 44;
    std::string path;
    {
        zov::CWaveImportJob job(data);
        ASSERT_TRUE(job.Init(nullptr, nullptr, input));
        path = Begin(job, zov::kImportTypeWave);
        EXPECT_EQ(doubles.log.ordinals, std::vector<int>{9});
        EXPECT_EQ(doubles.log.description, "WAVE Ripping file");
        EXPECT_EQ(doubles.log.convertArgs, (std::vector<int32_t>{200, 22050, 7}));
        EXPECT_EQ(doubles.log.bitRate, nullptr);
        EXPECT_EQ(doubles.log.inputPosition, 44);
        job.Finish();
    }
    std::fclose(input);
    EXPECT_NE(ContentFile{Bytes(path)}.description().find("ISRC=\"ZVUNK"), std::string::npos);
}

TEST_F(JobTest, AFailedStartLeavesNoFileAndFinishOnlyReleases)
{
    const std::string source = WriteSource("in.mp3", "xyz");
    struct Case {
        const char* what;
        std::string folder;
        HRESULT convert;
    };
    // In the first case the double appends its payload before Convert returns E_FAIL, so a partly
    // written file has to be removed. In the second there is no folder to write into.
    const Case cases[] = {{"the operation refuses", folder_.path(), E_FAIL},
                          {"the folder does not exist", folder_.File("missing"), S_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OperationDoubles doubles(payload_, [&](jobs_test::JobOperationDouble& op) { op.convertResult = c.convert; });
        FILE* input = std::fopen(source.c_str(), "rb");
        zov::CMp3ImportJob job;
        ASSERT_TRUE(job.Init(nullptr, nullptr, input, 0));
        BSTR name = nullptr;
        EXPECT_FALSE(job.Begin(c.folder.c_str(), &name, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 2, 1));
        const std::string path = Text(name);
        EXPECT_FALSE(Exists(path));
        EXPECT_FALSE(Exists(path + ".part"));
        // The job is still alive when the count is checked, so Finish itself must release the
        // operation, and it returns true even though the start failed.
        EXPECT_TRUE(job.Finish());
        EXPECT_EQ(doubles.log.alive, 0);
        EXPECT_FALSE(Exists(path));
        std::fclose(input);
    }
}

TEST_F(JobTest, ACancelledJobCompletesTheFileWithWhatWasWritten)
{
    OperationDoubles doubles(payload_);
    CdRipSettings settings;
    ASSERT_EQ(track_->SetAudioCel("D:\\TRACK05.CDA"), S_OK);
    auto* job = new zov::CCdRipJob();
    ASSERT_TRUE(job->Init(nullptr, &settings, track_, &rip_));
    const std::string path = Begin(*job, kAspKindCd);
    // The double wrote all 500 bytes during Begin, so stopping now must keep them, and Finish must
    // still turn them into a complete content file.
    EXPECT_TRUE(job->StopHook());
    EXPECT_TRUE(job->Finish());
    delete job;
    EXPECT_EQ(doubles.log.alive, 0);
    EXPECT_EQ(ContentFile{Bytes(path)}.audio(), payload_);
    EXPECT_FALSE(Exists(path + ".part"));
}

TEST_F(JobTest, AJobWhoseOperationReportedAnErrorLeavesNoFile)
{
    const std::string source = WriteSource("in.wav", std::string(300, '\0'));
    CdRipSettings settings;
    ASSERT_EQ(track_->SetAudioCel("D:\\TRACK05.CDA"), S_OK);
    zov::WaveDataChunk data;
    data.sampleRate = 44100, data.size = 200, data.offset = 44;
    struct Case {
        const char* what;
        int32_t runError;
        bool cancel;
        bool kept;
    };
    // A reported error decides the outcome: the file is dropped with or without a cancel. A cancel
    // alone keeps it, just as a normal end does.
    const Case cases[] = {{"an error", 290, false, false},
                          {"an error, then a cancel", 290, true, false},
                          {"a cancel", 0, true, true},
                          {"a normal end", 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OperationDoubles doubles(payload_, [&](jobs_test::JobOperationDouble& op) { op.runError = c.runError; });
        // The two import jobs can share one input because the jobs run one after another and the
        // double asks only for its position.
        FILE* input = std::fopen(source.c_str(), "rb");
        std::vector<std::unique_ptr<zov::CJob>> jobs;
        auto rip = std::make_unique<zov::CCdRipJob>();
        ASSERT_TRUE(rip->Init(nullptr, &settings, track_, &rip_));
        auto mp3 = std::make_unique<zov::CMp3ImportJob>();
        ASSERT_TRUE(mp3->Init(nullptr, nullptr, input, 0));
        auto wave = std::make_unique<zov::CWaveImportJob>(data);
        ASSERT_TRUE(wave->Init(nullptr, nullptr, input));
        const std::pair<zov::CJob*, int32_t> started[] = {
            {rip.get(), kAspKindCd}, {mp3.get(), zov::kImportTypeMp3}, {wave.get(), zov::kImportTypeWave}};
        for (const auto& [job, kind] : started) {
            const std::string path = Begin(*job, kind);
            if (c.cancel)
                job->StopHook();
            // Finish returns true even when it drops the file, so the result does not tell whether
            // a file was kept.
            EXPECT_TRUE(job->Finish());
            EXPECT_EQ(Exists(path), c.kept) << kind;
            EXPECT_FALSE(Exists(path + ".part")) << kind;
        }
        std::fclose(input);
    }
}

}  // namespace
