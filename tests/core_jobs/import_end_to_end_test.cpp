// Imports through the content library with the stream processor's real operations: files made by ffmpeg
// and sox become content files that the container reader, xmllint and ffprobe accept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asp_operation.h"
#include "content_library.h"
#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "core/caraf/caraf_reader.h"
#include "core/jobs/import_jobs.h"
#include "core/util/bstr_text.h"
#include "core_factories.h"
#include "job_records.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/registry/registry.h"
#include "tests/support/cd/sim_disc.h"
#include "event_manager_events.h"
#include "platform/win32.h"
#include "tests/core_jobs/layer_files.h"
#include "tests/support/core/import_sink.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "zov_result.h"

namespace {

using test_support::HaveTool;
using test_support::RunQuietly;
using test_support::ToolOutput;

using jobs_test::Bytes;
using test_support::ImportSink;

void WriteBytes(const std::string& path, const uint8_t* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

// A finished content file taken apart with the container reader.
struct Unpacked {
    bool ok = false;
    std::vector<uint8_t> description;
    std::vector<uint8_t> audio;
    carf::AudioFormat format;
};

Unpacked Unpack(const std::string& path)
{
    Unpacked out;
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return out;
    carf::FileSource source(handle);
    carf::Package package;
    if (carf::ReadPackage(source, package) == carf::kCarfOk && package.FindAudio() != nullptr &&
        package.FindFirst(carf::BlockType::kDescriptor) != nullptr &&
        package.FindAudio()->attributes.audio.has_value() &&
        carf::ReadBlockData(source, *package.FindAudio(), out.audio) == carf::kCarfOk &&
        carf::ReadBlockData(source, *package.FindFirst(carf::BlockType::kDescriptor), out.description) ==
            carf::kCarfOk) {
        out.format = *package.FindAudio()->attributes.audio;
        out.ok = true;
    }
    CloseHandle(handle);
    return out;
}

std::string Probe(const std::string& path, const std::string& entries)
{
    std::string out = ToolOutput("ffprobe -v error -show_entries " + entries +
                                 " -of default=noprint_wrappers=1:nokey=1 " + path);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    for (char& c : out) {
        if (c == '\n')
            c = ' ';
    }
    return out;
}

class ImportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("sox") || !HaveTool("xmllint") ||
            !HaveTool("iconv"))
            GTEST_SKIP() << "ffmpeg, ffprobe, sox, xmllint and iconv judge the imports";
        library_ = CreateCoreObject<IContentLibrary>(kCoreContentLibrary);
        ASSERT_NE(library_, nullptr);
        sink_ = new ImportSink();
        sink_->AddRef();
        library_->SetEventManager(sink_);
    }
    void TearDown() override
    {
        if (library_ != nullptr) {
            library_->CloseImport();
            library_->SetEventManager(nullptr);
            library_->Release();
        }
        if (sink_ != nullptr)
            sink_->Release();
    }

    HRESULT Import(const std::string& source, int32_t mode, std::string* name)
    {
        BSTR fileName = nullptr;
        const int32_t bitRate = 128000;
        const HRESULT result = library_->ImportFileShort(folder_.path().c_str(), source.c_str(), mode, "Tone",
                                                         "Sox & Co", nullptr, &fileName, 5, 1, &bitRate);
        zov::BstrToNarrow(fileName, *name);
        SysFreeString(fileName);
        return result;
    }

    // Pumps the GUI thread's messages until the operation's end notice arrived.
    void PumpUntilFinished()
    {
        constexpr DWORD kSafetyNetMs = 120000;  // only a hung operation ever reaches it
        while (!sink_->Finished()) {
            platform::test::PumpUntilIdle();
            if (sink_->Finished())
                break;
            ASSERT_NE(MsgWaitForMultipleObjects(0, nullptr, FALSE, kSafetyNetMs, QS_ALLINPUT), WAIT_TIMEOUT);
        }
        platform::test::PumpUntilIdle();
    }

    // The description passes xmllint once iconv made it UTF-8; its duration.
    int32_t CheckDescription(const std::vector<uint8_t>& text)
    {
        const std::string xml = folder_.File("description.xml");
        WriteBytes(xml, text.data(), text.size());
        EXPECT_TRUE(RunQuietly("iconv -f CP932 -t UTF-8 " + xml + " | sed 's/shift_jis/UTF-8/' | xmllint --noout -"));
        caraf::Title title;
        EXPECT_EQ(caraf::ReadTitleDescription(text.data(), text.size(), title), caraf::kReadOk);
        return title.tracks.empty() ? -1 : title.tracks[0].duration;
    }

    test_support::TempFolder folder_{"core-jobs"};
    IContentLibrary* library_ = nullptr;
    ImportSink* sink_ = nullptr;
};

TEST_F(ImportEndToEnd, FilesOfFfmpegAndSoxBecomeContentFilesTheOutsideToolsRead)
{
    const std::string mp3 = folder_.File("tone.mp3");
    const std::string wav = folder_.File("tone.wav");
    ASSERT_TRUE(RunQuietly("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=3:sample_rate=44100 -ac 2 "
                           "-b:a 128k -y " + mp3));
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 2 sine 440 sine 1000 gain -6"));
    struct Case {
        const char* what;
        std::string source;
        int32_t mode;
        const char* extension;
        double seconds;
        uint8_t codec;
    };
    const Case cases[] = {{"MP3 to AAC", mp3, 0, "aac", 3.0, 0},
                          {"MP3 frames", mp3, 1, "mp3", 3.0, 5},
                          {"WAVE to AAC", wav, 2, "aac", 2.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink_->notices.clear();
        std::string name;
        ASSERT_EQ(Import(c.source, c.mode, &name), S_OK);
        PumpUntilFinished();
        EXPECT_TRUE(sink_->errors.empty());
        // Progress notices with the caller's code, then the normal end, all on this (the GUI) thread.
        ASSERT_FALSE(sink_->notices.empty());
        EXPECT_EQ(sink_->notices.back().type, kNoticeFinished);
        EXPECT_EQ(sink_->notices.back().index, 3);
        for (const ImportSink::Notice& n : sink_->notices) {
            EXPECT_EQ(n.thread, GetCurrentThreadId());
            if (n.type == kNoticeProgress) {
                EXPECT_EQ(n.index, 5);
            }
        }
        EXPECT_EQ(library_->CloseImport(), S_OK);

        const Unpacked file = Unpack(name);
        ASSERT_TRUE(file.ok);
        EXPECT_EQ(file.format.codec, c.codec);
        EXPECT_EQ(file.format.channelCode, 1);
        EXPECT_EQ(file.format.sampleRateIndex, 1);
        const int32_t duration = CheckDescription(file.description);
        const std::string audio = folder_.File(std::string("audio.") + c.extension);
        WriteBytes(audio, file.audio.data(), file.audio.size());
        ASSERT_TRUE(RunQuietly("ffmpeg -v error -xerror -i " + audio + " -f null -"));
        EXPECT_EQ(Probe(audio, "stream=channels"), "2");
        // The frames ffprobe reads against the description's duration (an MP3 file's information frame is
        // no audio frame to ffprobe) and against the source, which the conversion lengthens by the MP3
        // decoder's delay and the encoder's priming frame (neither is trimmed).
        const double frame = c.codec == 0 ? 1024.0 / 44100 : 1152.0 / 44100;
        const double seconds = std::stoi(Probe("-count_packets " + audio, "stream=nb_read_packets")) * frame;
        EXPECT_NEAR(seconds, duration / 1000.0, frame) << "the description's duration";
        EXPECT_NEAR(seconds, c.seconds, 4 * frame) << "the source's length, give or take the codec delays";
    }
}

TEST_F(ImportEndToEnd, CancellingAnImportLeavesAWholeFileAndNothingHeld)
{
    const std::string wav = folder_.File("long.wav");
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 60 sine 440"));
    std::string name;
    ASSERT_EQ(Import(wav, 2, &name), S_OK);
    // Cancel as soon as the first progress notice is in.
    while (sink_->Count(kNoticeProgress) == 0 && !sink_->Finished()) {
        platform::test::PumpUntilIdle();
        if (sink_->Count(kNoticeProgress) == 0 && !sink_->Finished()) {
            ASSERT_NE(MsgWaitForMultipleObjects(0, nullptr, FALSE, 120000, QS_ALLINPUT), WAIT_TIMEOUT);
        }
    }
    EXPECT_EQ(library_->FinishWaveImport(), S_OK);
    EXPECT_FALSE(Bytes(name + ".part").size() > 0);
    const Unpacked file = Unpack(name);
    ASSERT_TRUE(file.ok) << "what was converted so far, in a whole file";
    CheckDescription(file.description);
    // The source is closed: it can be deleted; and the library holds no job: the next import starts.
    EXPECT_TRUE(DeleteFileA(wav.c_str()));
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 0.5 sine 440"));
    std::string next;
    EXPECT_EQ(Import(wav, 2, &next), S_OK);
    EXPECT_NE(next, name);
    EXPECT_EQ(library_->FinishWaveImport(), S_OK);
}

// A WAVE file at a rate the converter does not take is refused before a job starts; a job made for it
// anyway fails on its unit threads and leaves no content file behind.
TEST_F(ImportEndToEnd, AWaveAtARateTheConverterDoesNotTakeLeavesNoContentFile)
{
    const std::string wav = folder_.File("low.wav");
    ASSERT_TRUE(RunQuietly("sox -n -r 11025 -c 2 -b 16 " + wav + " synth 1 sine 440"));
    std::string name;
    EXPECT_EQ(Import(wav, 2, &name), kZovWaveSamplingRate);
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(sink_->notices.empty());

    zov::WaveDataChunk data;
    data.sampleRate = 11025;
    data.offset = 44;
    data.size = static_cast<uint32_t>(Bytes(wav).size() - 44);
    FILE* source = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(source, nullptr);
    std::unique_ptr<zov::WaveImportJob> job = zov::DefaultJobMakers().waveImport(data);
    const int32_t bitRate = 128000;
    ASSERT_TRUE(job->Init(sink_, &bitRate, source));
    BSTR fileName = nullptr;
    ASSERT_TRUE(job->Begin(folder_.path().c_str(), &fileName, "Low", nullptr, "Sox", nullptr, nullptr, 5,
                           zov::kImportTypeWave, 1));
    zov::BstrToNarrow(fileName, name);
    SysFreeString(fileName);
    PumpUntilFinished();
    EXPECT_FALSE(sink_->errors.empty());
    job->Finish();
    job.reset();
    std::fclose(source);
    EXPECT_FALSE(jobs_test::Exists(name)) << "no file under the final name";
    EXPECT_FALSE(jobs_test::Exists(name + ".part"));
}

// A track of an audio CD on the simulated drive ripped through the track's rip operations: the CD rip job
// writes a content file that the container reader accepts and whose audio ffmpeg decodes at the track's
// length.
TEST_F(ImportEndToEnd, ATrackRipOnTheSimulatedDriveGivesAContentFileFfmpegDecodes)
{
    aspi::ResetForTests();
    platform::drives::ClearDrives();
    platform::registry::SetStorageFolder(folder_.File("registry"));
    // Tracks of 300, 450 and 225 sectors: 4, 6 and 3 seconds.
    const cdrom::SimCdSettings disc = test_support::WriteSimDisc(folder_.path(), {{300}, {450}, {225}});
    cdrom::SimCdSettings settings;
    settings.cuePath = disc.cuePath;
    std::string error;
    ASSERT_NE(cdrom::MapSimCdDrive('D', settings, &error), nullptr) << error;

    ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
    ASSERT_NE(track, nullptr);
    track->Init(library_);
    track->SetAudioCel("D:\\TRACK03.CDA");
    TrackRipEntry entries[3];
    const int32_t first[3] = {0, 300, 750};
    for (int i = 0; i < 3; ++i) {
        entries[i].values[1] = first[i];
        entries[i].values[5] = (i < 2 ? first[i + 1] : 975) - 1;
    }
    TrackRipRecord rip;
    rip.readCommand = 190;
    rip.tracks = entries;
    rip.trackCount = 3;
    CdRipSettings cd;
    BSTR fileName = nullptr;
    ASSERT_EQ(track->StartRip(folder_.path().c_str(), &rip, "Third", nullptr, "Disc Artist", nullptr, nullptr, &fileName,
                              9, 1, &cd),
              S_OK);
    std::string name;
    zov::BstrToNarrow(fileName, name);
    SysFreeString(fileName);
    // One job at a time: a second rip is refused while the first is held, and leaves it running.
    BSTR second = nullptr;
    EXPECT_EQ(track->StartRipDefault(folder_.path().c_str(), &rip, "Again", "X", nullptr, &second, 9, 1, &cd),
              kZovBusy);
    SysFreeString(second);
    uint8_t packageId[32] = {};
    uint8_t blockId[32] = {};
    EXPECT_EQ(track->GetRipContentIds(packageId, 32, blockId, 32), S_OK);
    EXPECT_NE(std::count(packageId, packageId + 16, 0), 16) << "a package id is made at the start";
    PumpUntilFinished();
    EXPECT_TRUE(sink_->errors.empty());
    for (const ImportSink::Notice& n : sink_->notices) {
        EXPECT_EQ(n.thread, GetCurrentThreadId());
        if (n.type == kNoticeProgress) {
            EXPECT_EQ(n.index, 9);
        }
    }
    EXPECT_EQ(track->EndRip(), S_OK);
    EXPECT_EQ(track->EndRip(), S_OK);  // nothing held any more
    EXPECT_EQ(track->CancelRip(), S_OK);

    const Unpacked file = Unpack(name);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.format.codec, 0);
    EXPECT_EQ(file.format.channelCode, 1);
    EXPECT_EQ(file.format.sampleRateIndex, 1);
    const int32_t duration = CheckDescription(file.description);
    const std::string audio = folder_.File("rip.aac");
    WriteBytes(audio, file.audio.data(), file.audio.size());
    ASSERT_TRUE(RunQuietly("ffmpeg -v error -xerror -i " + audio + " -f null -"));
    EXPECT_EQ(Probe(audio, "stream=channels"), "2");
    const double frame = 1024.0 / 44100;
    const double seconds = std::stoi(Probe("-count_packets " + audio, "stream=nb_read_packets")) * frame;
    EXPECT_NEAR(seconds, duration / 1000.0, frame);
    EXPECT_NEAR(seconds, 3.0, 4 * frame);
    track->Release();
    platform::drives::ClearDrives();
}

}  // namespace
