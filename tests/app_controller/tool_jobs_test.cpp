// The recording and conversion dialogs' jobs through the controller: real CD rips on the simulated drive
// (digital and through the simulated sound card) and real MP3 and WAVE imports, run by the core and the
// stream processor on the manual clock; ffmpeg decodes what they wrote.
#include "tests/app_controller/controller_fixture.h"

#include <atomic>
#include <fstream>
#include <mutex>

#include "app/controller/controller_messages.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/model/item_holders.h"
#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/kernel/quiet.h"
#include "platform/kernel/threads.h"
#include "platform/wave/wave_in.h"
#include "stream/engine/aspu_factory.h"
#include "stream/engine/aspu_worker.h"
#include "stream/units/ana_cd_ripper.h"
#include "tests/support/cd/clock_driver.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/outside_tool.h"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;
using test_support::HaveTool;
using test_support::RunQuietly;

// The audio of a content file, taken out with the container reader and decoded by ffmpeg: its seconds,
// or -1 when the file or its audio is not sound.
double DecodedSeconds(const std::string& contentFile, const std::string& scratch)
{
    HANDLE handle = CreateFileA(contentFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    carf::FileSource source(handle);
    carf::Package package;
    std::vector<uint8_t> audio;
    const bool read = carf::ReadPackage(source, package) == carf::kCarfOk && package.FindAudio() != nullptr &&
                      carf::ReadBlockData(source, *package.FindAudio(), audio) == carf::kCarfOk;
    CloseHandle(handle);
    if (!read)
        return -1;
    std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(audio.data()),
                                                    static_cast<std::streamsize>(audio.size()));
    if (!RunQuietly("ffmpeg -v error -xerror -i " + scratch + " -f null -"))
        return -1;
    const std::string packets = test_support::ToolOutput(
        "ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of default=noprint_wrappers=1:nokey=1 " +
        scratch);
    return std::atoi(packets.c_str()) * 1024.0 / 44100;
}

class ToolJobs : public ControllerTest {
protected:
    // The drive, mapped once the simulated sound card records: what it plays is what the card hears.
    // Tracks of 300 and 225 sectors: 4 s and 3 s. The drive's record asks for density 0x82 and 2352-byte
    // blocks; the drive starts with density 0x83 and 2048-byte blocks.
    void MapDrive()
    {
        aspi::ResetForTests();
        platform::wave::UseSimulatedWaveIn();
        cdrom::SimCdSettings settings = test_support::WriteSimDisc(temp_.File(""), {{300}, {225}});
        settings.vendor = "TOSHIBA";
        settings.density = 0x83;
        settings.blockLength = 2048;
        std::string error;
        drive_ = cdrom::MapSimCdDrive('D', settings, &error);
        ASSERT_NE(drive_, nullptr) << error;
        UseCdDriveManager();
    }
    void SetUp() override
    {
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("sox"))
            GTEST_SKIP() << "ffmpeg, ffprobe and sox make and judge the files";
        ControllerTest::SetUp();
        // The jobs write into a media folder of this test's own, a copy of the shared one.
        controller_.reset();
        MapDrive();
        for (const std::string& file : TheMediaFolder()->files)
            std::filesystem::copy_file(file, media_.File(std::filesystem::path(file).filename().string()));
        settings::WriteText(settings::kMediaPath, LayerPath(media_.path()).c_str());
        controller_ = std::make_unique<CLibraryController>(&player_);
        controller_->SetPlaylistWindow(&playlist_);
        Pump();
        controller_->SetRecordDialog(&record_);
        controller_->SetConversionDialog(&conversion_);
        controller_->SetProgressDialog(&progress_);
    }
    void TearDown() override
    {
        if (controller_) {
            controller_->SetRecordDialog(nullptr);
            controller_->SetConversionDialog(nullptr);
            controller_->SetProgressDialog(nullptr);
        }
        ControllerTest::TearDown();
        SetCdDriveLookupFactory(nullptr);
        platform::drives::ClearDrives();
        aspi::ResetForTests();
    }

    // Every thread has done what it can before the clock moves; the GUI thread's messages are handled.
    void Settle()
    {
        do {
            platform::wave::test::WaitForCallbacks();
            platform::kernel::WaitUntilQuiet();
        } while (platform::test::PumpUntilIdle() > 0);
    }
    // Moves the clock on until the job reported its end (the progress dialog's next item) or an error.
    bool RunJobToItsEnd()
    {
        const std::string next = "message(" + std::to_string(UM_PROGRESS_NEXT_ITEM) + ", 0, 0)";
        for (int step = 0; step < 40000; ++step) {
            Settle();
            for (const std::string& line : progress_.log.Lines())
                if (line == next)
                    return true;
            for (CallLog* log : {&record_.log, &conversion_.log})
                for (const std::string& line : log->Lines())
                    if (line.find("OnOperationStatus") != std::string::npos) {
                        ADD_FAILURE() << "the job failed: " << line << " at " << step * 50 << " ms";
                        return false;
                    }
            platform::test::AdvanceClock(50);
        }
        ADD_FAILURE() << "the job did not end; progress notices: " << progress_.log.Lines().size();
        return false;
    }
    // Runs a call of the controller that waits on the clock (a job's start or end) here, on the GUI
    // thread, where the job's notices come; a thread of the test moves the clock on whenever every
    // thread, this one included, waits for it (a unit thread that was just made counts as running until
    // it first waits, so a start's limit never passes before its thread could answer).
    int RunMovingClock(const std::function<int()>& call)
    {
        struct Mover {
            HANDLE gui = nullptr;
            std::atomic<bool> done{false};
        } mover;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mover.gui, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                auto* m = static_cast<Mover*>(p);
                const HANDLE gui[] = {m->gui};
                while (!m->done) {
                    platform::wave::test::WaitForCallbacks();
                    if (!platform::kernel::WaitUntilQuiet(gui, &m->done))
                        break;
                    platform::test::AdvanceClock(50);
                }
                return 0;
            },
            &mover, 0, nullptr);
        const int result = call();
        mover.done = true;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(mover.gui);
        platform::test::PumpUntilIdle();
        return result;
    }
    template <class Call>
    int StartJob(Call call)
    {
        progress_.log.Take();
        return RunMovingClock([&] { return static_cast<int>(call()); });
    }
    template <class Call>
    int EndJob(Call call)
    {
        return RunMovingClock([&] { return static_cast<int>(call()); });
    }
    std::vector<std::string> MediaFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(media_.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // The host path of a layer path the core answered.
    static std::string HostPath(std::string layer)
    {
        std::replace(layer.begin(), layer.end(), '\\', '/');
        return layer;
    }
    // The CD list's track of a number.
    ITrack* CdTrack(int number)
    {
        if (controller_->SelectSource(CLibraryController::kCdLocation, 1) != 1)
            return nullptr;
        return controller_->Model().Queue().TrackAt(number);
    }

    test_support::TempFolder media_{"controller-jobs-media"};
    std::shared_ptr<cdrom::SimCdDrive> drive_;
    RecordDouble record_;
    ConversionDouble conversion_;
    PlainDouble<IProgressWindow> progress_;
};

// The drive's commands of an operation code.
size_t CountCommands(const std::vector<std::vector<uint8_t>>& log, uint8_t code)
{
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [code](const std::vector<uint8_t>& c) {
        return !c.empty() && c[0] == code;
    }));
}

TEST_F(ToolJobs, ARipReadsByTheChosenPathAndPutsTheDrivesBlockLengthBack)
{
    struct Case {
        int analogue;            // CDSettings/AnaChk
        int track;
        int readCommand;         // what the drive record carries into the rip
        uint8_t readOpcode;      // what the drive is sent: READ CD, or PLAY AUDIO MSF
        double seconds;
    };
    const Case table[] = {
        {1, 1, 255, 0x47, 4.0},
        {0, 2, 190, 0xBE, 3.0},
    };
    int row = 0;
    std::vector<ITrack*> recorded;
    for (const Case& c : table) {
        SCOPED_TRACE("AnaChk " + std::to_string(c.analogue));
        settings::WriteInt(settings::kAnalogCheck, c.analogue);
        ITrack* track = CdTrack(c.track);
        ASSERT_NE(track, nullptr);
        CTrackItem item(track);
        drive_->TakeCommandLog();
        ASSERT_EQ(StartJob([&] { return controller_->StartTrackRip(&item); }), 1);
        EXPECT_EQ(settings::ReadInt(settings::kFrameSize, 0), 2352);
        EXPECT_EQ(drive_->Density(), 0x82);
        EXPECT_EQ(drive_->BlockLength(), 2352u);
        ASSERT_TRUE(RunJobToItsEnd());
        EXPECT_EQ(EndJob([&] { return controller_->FinishTrackRip(&item); }), 1);

        // Put back as it was, by the last command the drive was sent.
        const std::vector<std::vector<uint8_t>> log = drive_->TakeCommandLog();
        EXPECT_EQ(drive_->Density(), 0x83);
        EXPECT_EQ(drive_->BlockLength(), 2048u);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().at(0), 0x55);  // MODE SELECT
        EXPECT_EQ(CountCommands(log, 0x55), 2u);
        EXPECT_GT(CountCommands(log, c.readOpcode), 0u);
        EXPECT_EQ(CountCommands(log, c.readOpcode == 0xBE ? 0x47 : 0xBE), 0u);

        ASSERT_EQ(controller_->NewOutputs().size(), 1u);
        const std::string output = controller_->NewOutputs()[0];
        EXPECT_NEAR(DecodedSeconds(HostPath(output), temp_.File("rip.aac")), c.seconds, 4 * 1024.0 / 44100);

        // The new file joins the library and the dialog's row takes its track.
        record_.handed = {};
        record_.log.Take();
        EXPECT_EQ(controller_->AddRecordedTracks(row), 1);
        EXPECT_EQ(record_.log.Take(), Log{"RemoveLibraryRow(" + std::to_string(row) + ")"});
        ASSERT_EQ(record_.handed.tracks.size(), 1u);
        ASSERT_NE(record_.handed.tracks[0], nullptr);
        EXPECT_NEAR(CTrackItem(record_.handed.tracks[0]).GetLength(), c.seconds * 1000, 100);
        recorded.push_back(record_.handed.tracks[0]);
        EXPECT_TRUE(controller_->NewOutputs().empty());
        ++row;
    }
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 1), 1);
    EXPECT_EQ(controller_->RebuildAllTracksList(), 1);
    const std::vector<ITrack*>& listed = controller_->Model().Queue().Tracks();
    for (ITrack* track : recorded)
        EXPECT_NE(std::find(listed.begin(), listed.end(), track), listed.end());
}

TEST_F(ToolJobs, AnAbortedRipLeavesNoFileAndTheDriveAsItWas)
{
    ITrack* track = CdTrack(1);
    ASSERT_NE(track, nullptr);
    CTrackItem item(track);
    const std::vector<std::string> before = MediaFiles();
    ASSERT_EQ(StartJob([&] { return controller_->StartTrackRip(&item); }), 1);
    Settle();
    platform::test::AdvanceClock(500);
    Settle();
    EXPECT_EQ(EndJob([&] { return controller_->AbortTrackRip(&item); }), 1);
    EXPECT_EQ(MediaFiles(), before);
    EXPECT_TRUE(controller_->NewOutputs().empty());
    EXPECT_EQ(drive_->Density(), 0x83);
    EXPECT_EQ(drive_->BlockLength(), 2048u);

    // Without an item or track nothing happens.
    EXPECT_EQ(controller_->FinishTrackRip(nullptr), 0);
    EXPECT_EQ(controller_->AbortTrackRip(nullptr), 0);
    CTrackItem empty;
    EXPECT_EQ(controller_->StartTrackRip(&empty), 0);
}

TEST_F(ToolJobs, ARipDoesNotStartWithoutItsMediaFolderOrDrive)
{
    ITrack* track = CdTrack(1);
    ASSERT_NE(track, nullptr);
    CTrackItem item(track);
    const std::string media = settings::ReadText(settings::kMediaPath);
    settings::WriteText(settings::kMediaPath, (media + "\\missing").c_str());
    drive_->TakeCommandLog();
    EXPECT_EQ(StartJob([&] { return controller_->StartTrackRip(&item); }), 0);
    EXPECT_TRUE(drive_->TakeCommandLog().empty());
    settings::WriteText(settings::kMediaPath, media.c_str());

    // A library track has no CD drive behind it.
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 1), 1);
    CTrackItem libraryItem(controller_->Model().Queue().TrackAt(1));
    EXPECT_EQ(StartJob([&] { return controller_->StartTrackRip(&libraryItem); }), 0);
    EXPECT_EQ(drive_->Density(), 0x83);
    EXPECT_TRUE(controller_->NewOutputs().empty());
}

class FileImports : public ToolJobs {
protected:
    void SetUp() override
    {
        ToolJobs::SetUp();
        if (IsSkipped())
            return;
        mp3_ = temp_.File("tone.mp3");
        wav_ = temp_.File("tone.wav");
        ASSERT_TRUE(RunQuietly("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=3:sample_rate=44100 -ac 2 "
                               "-b:a 128k -y " + mp3_));
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav_ + " synth 2 sine 440 sine 1000 gain -6"));
    }
    CTrackItem SourceItem(const std::string& host, const char* title)
    {
        CTrackItem item;
        item.SetSourcePath(LayerPath(host));
        item.SetDisplayTitle(title);
        item.SetDisplayArtist("Sox & Co");
        return item;
    }
    std::string mp3_, wav_;
};

TEST_F(FileImports, AnMp3AndAWaveFileBecomeTracksOfTheLibrary)
{
    struct Case {
        int kind;
        std::string source;
        const char* check;
        double seconds;
    };
    const Case table[] = {
        {4, mp3_, "CheckMp3File", 3.0},
        {6, wav_, "CheckWaveFile", 2.0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.check);
        CTrackItem item = SourceItem(c.source, "Tone");
        conversion_.log.Take();
        ASSERT_EQ(StartJob([&] { return controller_->StartFileImport(c.kind, &item); }), 1);
        EXPECT_EQ(conversion_.log.Take(), Log{std::string(c.check) + "(" + LayerPath(c.source) + ")"});
        EXPECT_EQ(item.GetEditedArtist().empty(), false);
        ASSERT_TRUE(RunJobToItsEnd());
        EXPECT_EQ(EndJob([&] { return controller_->FinishFileImport(); }), 1);
    }
    const std::vector<std::string> outputs = controller_->NewOutputs();
    ASSERT_EQ(outputs.size(), 2u);
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_NEAR(DecodedSeconds(HostPath(outputs[i]), temp_.File("import.aac")), table[i].seconds, 4 * 1024.0 / 44100)
            << outputs[i];
    conversion_.handed = {};
    EXPECT_EQ(controller_->AddImportedTracks(5), 1);
    EXPECT_EQ(conversion_.log.Take(), (Log{"RemoveRow(5)", "RemoveRow(6)"}));
    ASSERT_EQ(conversion_.handed.tracks.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(conversion_.handed.tracks[i], nullptr);
        EXPECT_NEAR(CTrackItem(conversion_.handed.tracks[i]).GetLength(), table[i].seconds * 1000, 100);
        EXPECT_EQ(CTrackItem(conversion_.handed.tracks[i]).GetDisplayTitle(), "Tone");
    }
    EXPECT_TRUE(controller_->NewOutputs().empty());
    EXPECT_EQ(controller_->RebuildAllTracksList(), 1);
    // The new tracks join the library's list when it is made again after the dialog.
    const std::vector<ITrack*>& listed = controller_->Model().Queue().Tracks();
    for (ITrack* track : conversion_.handed.tracks)
        EXPECT_NE(std::find(listed.begin(), listed.end(), track), listed.end());
}

TEST_F(FileImports, AFileTheChecksRefuseOrAnUnknownKindIsNotImported)
{
    const std::string text = temp_.File("notes.mp3");
    std::ofstream(text) << "not a sound file\n";
    struct Case {
        int kind;
        std::string source;
        bool checkCode;  // the check's own code is shown, else the general text
    };
    const Case table[] = {{4, text, true}, {6, mp3_, true}, {5, wav_, true}, {7, mp3_, false}, {3, wav_, false}};
    for (const Case& c : table) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.source);
        CTrackItem item = SourceItem(c.source, "Refused");
        conversion_.log.Take();
        EXPECT_EQ(StartJob([&] { return controller_->StartFileImport(c.kind, &item); }), 0);
        const Log log = conversion_.log.Take();
        ASSERT_FALSE(log.empty());
        const std::string shown = log.back();
        EXPECT_EQ(shown.rfind("ShowImportResult(" + LayerPath(c.source) + ", ", 0), 0u) << shown;
        EXPECT_EQ(shown.find(", 58767, 1)") == std::string::npos, c.checkCode) << shown;
        EXPECT_EQ(log.size(), c.checkCode ? 2u : 1u);
    }
    EXPECT_TRUE(controller_->NewOutputs().empty());
}

TEST_F(FileImports, AnAbortDropsOnlyTheOutputOfTheImportItStopped)
{
    CTrackItem first = SourceItem(mp3_, "First");
    ASSERT_EQ(StartJob([&] { return controller_->StartFileImport(4, &first); }), 1);
    ASSERT_TRUE(RunJobToItsEnd());
    EXPECT_EQ(EndJob([&] { return controller_->FinishFileImport(); }), 1);
    ASSERT_EQ(controller_->NewOutputs().size(), 1u);
    const std::string kept = controller_->NewOutputs()[0];
    const std::vector<std::string> files = MediaFiles();

    // The second import does not start (its media folder is gone); the dialog's abort that follows
    // leaves the first file alone.
    const std::string media = settings::ReadText(settings::kMediaPath);
    settings::WriteText(settings::kMediaPath, (media + "\\missing").c_str());
    CTrackItem second = SourceItem(wav_, "Second");
    conversion_.log.Take();
    EXPECT_EQ(StartJob([&] { return controller_->StartFileImport(6, &second); }), 0);
    EXPECT_EQ(conversion_.log.Take().back(), "ShowImportResult(" + LayerPath(wav_) + ", 58767, 1)");
    EXPECT_EQ(EndJob([&] { return controller_->AbortFileImport(6); }), 1);
    EXPECT_EQ(controller_->NewOutputs(), std::vector<std::string>{kept});
    EXPECT_EQ(MediaFiles(), files);
    settings::WriteText(settings::kMediaPath, media.c_str());

    // An import stopped while it runs leaves no file and no new output.
    CTrackItem third = SourceItem(wav_, "Third");
    ASSERT_EQ(StartJob([&] { return controller_->StartFileImport(6, &third); }), 1);
    ASSERT_EQ(controller_->NewOutputs().size(), 2u);
    Settle();
    EXPECT_EQ(EndJob([&] { return controller_->AbortFileImport(6); }), 1);
    EXPECT_EQ(controller_->NewOutputs(), std::vector<std::string>{kept});
    EXPECT_EQ(MediaFiles(), files);
    EXPECT_TRUE(std::filesystem::exists(HostPath(kept)));
}

// A run's rows are handed only the outputs of its own imports: one an earlier run left unfiled is not
// given to the next run's first row, and its file stays.
TEST_F(FileImports, ARunIsHandedOnlyItsOwnOutputs)
{
    CTrackItem stray = SourceItem(wav_, "Stray");
    ASSERT_EQ(StartJob([&] { return controller_->StartFileImport(6, &stray); }), 1);
    ASSERT_TRUE(RunJobToItsEnd());
    EXPECT_EQ(EndJob([&] { return controller_->FinishFileImport(); }), 1);
    ASSERT_EQ(controller_->NewOutputs().size(), 1u);
    const std::string strayFile = HostPath(controller_->NewOutputs()[0]);

    controller_->BeginToolRun();
    CTrackItem own = SourceItem(mp3_, "Own");
    ASSERT_EQ(StartJob([&] { return controller_->StartFileImport(4, &own); }), 1);
    ASSERT_TRUE(RunJobToItsEnd());
    EXPECT_EQ(EndJob([&] { return controller_->FinishFileImport(); }), 1);
    conversion_.log.Take();
    conversion_.handed = {};
    EXPECT_EQ(controller_->AddImportedTracks(0), 1);
    EXPECT_EQ(conversion_.log.Take(), Log{"RemoveRow(0)"});
    ASSERT_EQ(conversion_.handed.tracks.size(), 1u);
    ASSERT_NE(conversion_.handed.tracks[0], nullptr);
    EXPECT_EQ(CTrackItem(conversion_.handed.tracks[0]).GetDisplayTitle(), "Own");
    EXPECT_TRUE(std::filesystem::exists(strayFile));
}

}  // namespace
}  // namespace controller_test
