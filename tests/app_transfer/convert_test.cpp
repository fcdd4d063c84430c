// The file conversion dialog on the real controller, core and stream processor: a folder made by lame,
// ffmpeg and sox is listed, imported into the media folder and gathered into a playlist; ffmpeg judges
// the audio and xmllint the descriptions.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/controller/new_playlist_info.h"
#include "app/kit/label_edit.h"
#include "app/model/item_holders.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/import_notice_dialog.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "tests/app_transfer/convert_fixture.h"
#include "tests/support/environment_value.h"
#include "tests/support/other_file_system_folder.h"
#include "tests/support/outside_tool.h"

namespace convert_test {
namespace {

namespace boxes = platform::shell::test;
using test_support::RunQuietly;

// The description of a content file, as stored.
std::vector<uint8_t> DescriptionOf(const std::string& contentFile)
{
    // Gives an empty vector for a file that cannot be opened, does not read as a package, has no
    // descriptor block or fails while that block is read. The caller therefore has one check to
    // make, that the result is not empty, before it writes the bytes out for xmllint.
    HANDLE handle = CreateFileA(contentFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    carf::FileSource source(handle);
    carf::Package package;
    std::vector<uint8_t> description;
    // The order of the operands matters: the block found by FindFirst is dereferenced in the last
    // one, which runs only once the package has been read and the block is known to exist.
    // Clearing on failure drops bytes a broken read may have left behind.
    if (carf::ReadPackage(source, package) != carf::kCarfOk ||
        package.FindFirst(carf::BlockType::kDescriptor) == nullptr ||
        carf::ReadBlockData(source, *package.FindFirst(carf::BlockType::kDescriptor), description) != carf::kCarfOk)
        description.clear();
    CloseHandle(handle);
    return description;
}

// Takes one run from the scan to the finished playlist: the rows and notices first, then the
// buttons, the run itself, and last the audio, length and description of each track's content file
// against its source.
TEST_F(ConvertTest, AFolderOfFilesBecomesContentFilesOfANewPlaylistNamedAfterTheAlbum)
{
    MakeStandardSources();
    CFileConvertDlg& dialog = Open();
    const std::string folder = LayerPath(sources_.path()) + "\\";
    // Left out with a notice each: the mono MP3 and the 8-bit WAVE.
    EXPECT_EQ(FileRowNames(), (std::vector<std::string>{"01 first", "02 second", "03 low", "04 wave"}));
    EXPECT_EQ(notices_, (std::vector<std::string>{CImportNoticeDlg::MessageFor(folder + "05 mono.mp3", 103).Std(),
                                                   CImportNoticeDlg::MessageFor(folder + "06 eight.wav", 202).Std()}));
    EXPECT_EQ(dialog.ShownText(CFileConvertDlg::kFolderText), LayerPath(sources_.path()));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CFileConvertDlg::kExecute)));

    Click(CFileConvertDlg::kSelectAll);
    EXPECT_EQ(dialog.CheckedCount(), 4);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CFileConvertDlg::kExecute)));
    // Empties the record of boxes asked so far, so that the count after Execute() covers the run
    // alone. The other tests do the same just before the step whose boxes they check.
    boxes::TakeAskedBoxes();
    ASSERT_TRUE(Execute());
    // An end result of -1 means the dialog has not ended. A run that succeeds leaves it open,
    // while the failure tests below expect IDOK here.
    ASSERT_EQ(dialog.EndResult(), -1);
    // The completion box of the progress window, nothing else.
    const std::vector<boxes::AskedBox> asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadAppString(58847));

    const std::vector<ITrack*> tracks = PlaylistTracks("Night Songs");
    ASSERT_EQ(tracks.size(), 4u);
    // In the order of the checked rows, which is also the order the playlist must have: the loop
    // pairs track i with source i, so a swapped pair would show as a poor audio match.
    const char* sources[] = {"01 first.mp3", "02 second.mp3", "03 low.mp3", "04 wave.wav"};
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        const std::string content = PackagePath(tracks[i]);
        EXPECT_EQ(std::filesystem::path(content).parent_path(), std::filesystem::path(media_.path()));
        const std::vector<int16_t> source = DecodeSource(sources_.File(sources[i]));
        const std::vector<int16_t> output = DecodeContentAudio(content, media_.File("scratch.aac"));
        ASSERT_FALSE(source.empty());
        ASSERT_FALSE(output.empty());
        // Encoding is lossy and adds a delay, so the samples cannot be compared for equality. The
        // match carries the delay it found and a signal-to-noise ratio, and 15 dB is the least
        // that passes.
        const AudioMatch match = CompareAudio(source, output);
        EXPECT_GE(match.snrDb, 15.0) << "delay " << match.delay;
        // As long as the source within one AAC frame (at the 22.05 kHz source's rate, two at 44.1 kHz); the
        // delay is the codecs' own and is not added to the length.
        const long frame = i == 2 ? 2048 : 1024;
        // The samples are interleaved stereo, so half their number is the length in sample frames:
        // 88200 values are 44100 frames, one second at 44.1 kHz. Index 2, with the wider
        // tolerance, is "03 low.mp3".
        EXPECT_NEAR(static_cast<long>(output.size() / 2), static_cast<long>(source.size() / 2), frame);
        const std::vector<uint8_t> description = DescriptionOf(content);
        ASSERT_FALSE(description.empty());
        const std::string xml = media_.File("description.xml");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the shell command below reads it. A named stream still open
        // there could leave xmllint with a cut-off text.
        std::ofstream(xml, std::ios::binary)
            .write(reinterpret_cast<const char*>(description.data()), static_cast<std::streamsize>(description.size()));
        // iconv changes the bytes and sed the encoding named in the XML declaration; without the
        // sed step xmllint would decode UTF-8 text as Shift_JIS. The status of the pipeline is
        // that of its last command, so xmllint's verdict is the one tested.
        EXPECT_TRUE(RunQuietly("iconv -f CP932 -t UTF-8 '" + xml + "' | sed 's/shift_jis/UTF-8/' | xmllint --noout -"));
    }
    // The dialog is ready for the next run: no checks, no rows of a run, the next default name.
    EXPECT_EQ(dialog.CheckedCount(), 0);
    EXPECT_EQ(dialog.PlaylistList().GetItemCount(), 0);
    EXPECT_EQ(dialog.Progress(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(dialog.m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CFileConvertDlg::kExecute)));
}


// Short WAVE files "w01.wav" onwards, each `seconds` long at a pitch of its own.
void MakeWaves(ConvertTest& test, std::vector<SourceFile>& files, int count, double seconds)
{
    (void)test;
    // Appends to `files`, leaving what is there. The two-digit number keeps name order and number
    // order the same, which the tests rely on when they address rows by index. The pitch is 300 +
    // 50 * i Hz, so w01 sounds at 350 Hz and w05 at 550 Hz.
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "w%02d.wav", i);
        files.push_back({name, "sox -n -r 44100 -c 2 -b 16 {} synth " + std::to_string(seconds) + " sine " +
                                   std::to_string(300 + 50 * i) + " gain -6"});
    }
}

// Adds the steps a user takes and the counts the tests check to the base fixture. MakePlaylist
// needs only the controller and may come before Open(); the helpers that choose, type or run work
// on dialog_ and need it open. A run can be driven to its end, or stopped at a given file with
// RunUntilFile and then let go on with RunUntilIdle or a wait of the test's own.
class ConvertScenarios : public ConvertTest {
protected:
    // A PC playlist of `count` entries cycling through the library's tracks.
    void MakePlaylist(const std::string& name, int count)
    {
        CItemEnumerator walk;
        walk.AttachPlaylist(controller_->Model().AllTracksPlaylist());
        std::vector<ITrack*> library;
        for (ITrack* track = walk.NextTrack(); track != nullptr; track = walk.NextTrack())
            library.push_back(track);
        // Guards the modulo below against an empty library. A failed ASSERT leaves this helper
        // only, not the test that called it.
        ASSERT_FALSE(library.empty());
        // `items` owns the track items while info.tracks holds plain pointers to them, so `items`
        // has to live until CreatePlaylist has returned.
        std::vector<std::unique_ptr<CTrackItem>> items;
        NewPlaylistInfo info;
        info.name = name;
        info.reading = "reading";
        // Starts over at the first track when the library is used up: with a library of three, ten
        // entries take the tracks 0, 1, 2, 0, 1, 2, 0, 1, 2, 0. A playlist may thus hold the same
        // track more than once.
        for (int i = 0; i < count; ++i) {
            items.push_back(std::make_unique<CTrackItem>(library[static_cast<size_t>(i) % library.size()]));
            info.tracks.push_back(items.back().get());
        }
        ASSERT_EQ(controller_->CreatePlaylist(info), 0);
    }
    void ChoosePlaylist(const std::string& name)
    {
        CPlaylistComboBox& combo = dialog_->PlaylistCombo();
        const int entry = combo.FindStringExact(-1, name.c_str());
        ASSERT_NE(entry, CB_ERR) << name;
        // SetCurSel changes the selection without notifying the parent, so the CBN_SELCHANGE a
        // user's choice would cause is sent by hand. Without it the dialog would go on with the
        // playlist it had before.
        combo.SetCurSel(entry);
        dialog_->SendMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kPlaylistCombo, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(combo.m_hWnd));
        Pump();
    }
    void TypePlaylistName(const std::string& name)
    {
        CPlaylistComboBox& combo = dialog_->PlaylistCombo();
        // Setting the text moves no focus. The dialog is told of the new name by a CBN_KILLFOCUS
        // sent by hand, as if the user had typed it and gone on to another field.
        combo.SetWindowText(name.c_str());
        dialog_->SendMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kPlaylistCombo, CBN_KILLFOCUS),
                             reinterpret_cast<LPARAM>(combo.m_hWnd));
        Pump();
    }
    // The content files the test's runs added to the media folder (content files read as packages with
    // audio; playlist files do not).
    size_t NewContentFiles()
    {
        // A file counts as new when no file of the shared media folder has its name; the folders
        // differ, so names are compared and not paths. What remains must also read as a package
        // with audio, which leaves out playlist files and other plain files such as the tests'
        // scratch files.
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(media_.path())) {
            const std::string name = entry.path().filename().string();
            bool shared = false;
            for (const std::string& file : controller_test::TheMediaFolder()->files)
                shared = shared || std::filesystem::path(file).filename().string() == name;
            if (!shared && IsContentFile(entry.path().string()))
                ++count;
        }
        return count;
    }
    static bool IsContentFile(const std::string& path)
    {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        carf::FileSource source(handle);
        carf::Package package;
        // FindAudio is asked only after the package has been read without error. A half-written or
        // foreign file thus counts as no content file, just like one that cannot be opened.
        const bool audio = carf::ReadPackage(source, package) == carf::kCarfOk && package.FindAudio() != nullptr;
        CloseHandle(handle);
        return audio;
    }
    static std::vector<std::string> Titles(const std::vector<ITrack*>& tracks)
    {
        // Keeps the order of the tracks and any repeats, so comparing two results checks the
        // sequence of a playlist and not merely its contents.
        std::vector<std::string> titles;
        for (ITrack* track : tracks)
            titles.push_back(CTrackItem(track).GetDisplayTitle());
        return titles;
    }
    // Runs until the run reached file `row` of the playlist list (its import under way), and then does
    // `then` at once, before any later message: the import's end, which its threads may post at any
    // moment, is handled only after it.
    bool RunUntilFile(int row, const std::function<void()>& then = {})
    {
        // Posted and not sent: the click is handled while RunWithClock handles messages, so the
        // condition below can watch the run from its start. A sent message would be handled before
        // the watching begins.
        dialog_->PostMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kExecute, BN_CLICKED),
                             reinterpret_cast<LPARAM>(::GetDlgItem(dialog_->m_hWnd, CFileConvertDlg::kExecute)));
        bool reached = false;
        return RunWithClock([&] {
            // Rows count from 0, so row 2 is the third file, with two finished before it.
            // Running() is tested as well, since a row number alone does not tell that a run is
            // under way.
            if (!reached && dialog_->Running() && dialog_->CurrentRow() == row) {
                // Set before `then` is called, so that the action is done once even if the
                // messages it sends lead back into this condition.
                reached = true;
                if (then)
                    then();
            }
            return reached;
        });
    }
    bool RunUntilIdle()
    {
        // Ends either when the progress window is gone, as after a cancel, or when the dialog
        // itself has ended. Before a run has begun there is no progress window and the condition
        // already holds, so a run must be started first.
        return RunWithClock([&] { return dialog_->Progress() == nullptr || dialog_->EndResult() != -1; });
    }
    std::vector<std::string> BoxTexts()
    {
        // Takes the recorded boxes as it reads them: a second call returns only the boxes asked
        // since the first.
        std::vector<std::string> texts;
        for (const boxes::AskedBox& box : boxes::TakeAskedBoxes())
            texts.push_back(box.text);
        return texts;
    }
};

// A cancel is no failure: the dialog stays open with its lists reset, and the files finished
// before it still become the playlist of the name shown at the start.
TEST_F(ConvertScenarios, ACancelInTheThirdOfFiveFilesKeepsTheTwoDone)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 5, 1.0);
    MakeSources(files);
    Open();
    Click(CFileConvertDlg::kSelectAll);
    // Read before the run, because afterwards the box offers another name and this one could no
    // longer be found out.
    const std::string name = TextOf(dialog_->PlaylistCombo());
    ASSERT_TRUE(RunUntilFile(2, [&] {
        // The list already holds five rows while the third file is being imported, so the rows of
        // a run are there from its start and do not appear one by one.
        EXPECT_EQ(dialog_->PlaylistList().GetItemCount(), 5);
        boxes::TakeAskedBoxes();
        dialog_->Progress()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(dialog_->EndResult(), -1);
    EXPECT_EQ(PlaylistTracks(name).size(), 2u);
    // The partial file of the third is gone.
    EXPECT_EQ(NewContentFiles(), 2u);
    EXPECT_EQ(dialog_->PlaylistList().GetItemCount(), 0);
    EXPECT_EQ(dialog_->CheckedCount(), 0);
    EXPECT_TRUE(::IsWindowEnabled(dialog_->m_hWnd));
    EXPECT_NE(TextOf(dialog_->PlaylistCombo()), name);
}

// The status message is sent straight to the dialog while the second file is under way, so no real
// engine failure is needed. Unlike a cancel it ends the dialog, but the one file finished by then
// must still reach the playlist.
TEST_F(ConvertScenarios, AnEngineStatusOf142EndsTheDialogWithTheFinishedFilesInThePlaylist)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 3, 1.0);
    MakeSources(files);
    Open();
    Click(CFileConvertDlg::kSelectAll);
    const std::string name = TextOf(dialog_->PlaylistCombo());
    ASSERT_TRUE(RunUntilFile(1, [&] {
        boxes::TakeAskedBoxes();
        dialog_->SendMessage(UM_TRANSFER_STATUS, 142, 0);
    }));
    ASSERT_TRUE(RunWithClock([&] { return dialog_->EndResult() != -1; }));
    EXPECT_EQ(dialog_->EndResult(), IDOK);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadAppString(57350)});
    EXPECT_EQ(PlaylistTracks(name).size(), 1u);
    EXPECT_EQ(NewContentFiles(), 1u);
}

// A run that fails keeps the files it finished as a cancel does: the first of w01 and w02 joins the run's
// playlist, and a later run over w03 gets a playlist of its own file alone.
class FailedConvertRun : public ConvertScenarios {
protected:
    void SetUp() override
    {
        ConvertScenarios::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the code
        // below would go on without what the base had not set up.
        if (IsSkipped())
            return;
        std::vector<SourceFile> files;
        MakeWaves(*this, files, 3, 1.0);
        MakeSources(files);
        Open();
        // Rows 0 and 1 are w01 and w02. The third file stays unchecked, so that the later run has
        // a source that took no part in the failed one.
        CheckRow(0, true);
        CheckRow(1, true);
        name_ = TextOf(dialog_->PlaylistCombo());
    }
    // To be called once the failed run has ended the dialog. It first checks what that run left,
    // then opens a new dialog and converts w03, which shows that w01 is neither lost nor gathered
    // a second time.
    void ExpectTheFinishedFileKeptForThisRunAlone()
    {
        EXPECT_EQ(dialog_->EndResult(), IDOK);
        EXPECT_EQ(Titles(PlaylistTracks(name_)), std::vector<std::string>{"w01"});
        // The finished file must have been taken out of the controller's list of new outputs. If
        // it stayed there, the next run could put w01 into its own playlist beside w03.
        EXPECT_TRUE(controller_->NewOutputs().empty());
        EXPECT_EQ(NewContentFiles(), 1u);
        // The controller lets go of the dialog before the dialog is destroyed; in the other order
        // it would be left with a pointer to an object that is gone.
        controller_->SetConversionDialog(nullptr);
        dialog_.reset();
        Open();
        const std::vector<std::string> rows = FileRowNames();
        // The row is looked up by name, as its index depends on the test: w03 is row 2 when the
        // three sources are there, but row 1 after the test that removes w02.
        const auto w03 = std::find(rows.begin(), rows.end(), "w03");
        ASSERT_NE(w03, rows.end());
        CheckRow(static_cast<int>(w03 - rows.begin()), true);
        const std::string next = TextOf(dialog_->PlaylistCombo());
        boxes::TakeAskedBoxes();
        ASSERT_TRUE(Execute());
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadAppString(58847)});
        EXPECT_EQ(Titles(PlaylistTracks(next)), std::vector<std::string>{"w03"});
        EXPECT_EQ(Titles(PlaylistTracks(name_)), std::vector<std::string>{"w01"});
        // Two in total: w01 from the failed run and w03 from this one. The second source of the
        // failed run must leave no content file.
        EXPECT_EQ(NewContentFiles(), 2u);
    }
    std::string name_;
};

// Ends the run by a status message in its second file. The box shows the general text with the
// status in brackets after it, here "(30)".
TEST_F(FailedConvertRun, AnEngineFailureInTheSecondFile)
{
    ASSERT_TRUE(RunUntilFile(1, [&] {
        boxes::TakeAskedBoxes();
        dialog_->SendMessage(UM_TRANSFER_STATUS, 30, 0);
    }));
    ASSERT_TRUE(RunWithClock([&] { return dialog_->EndResult() != -1; }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadAppString(58021) + "(30)"});
    ExpectTheFinishedFileKeptForThisRunAlone();
}

TEST_F(FailedConvertRun, ASecondFileThatCannotStart)
{
    // The rows were made by the scan in SetUp, so w02 is still listed and checked after its file
    // has gone. The run meets the loss only when it comes to start that file, with w01 already
    // finished.
    std::filesystem::remove(sources_.File("w02.wav"));
    boxes::TakeAskedBoxes();
    ASSERT_TRUE(Execute());
    EXPECT_EQ(BoxTexts().size(), 1u);
    ExpectTheFinishedFileKeptForThisRunAlone();
}

// A new playlist the controller cannot make is reported before the run's own box: the file is in the
// library, but no playlist holds it.
TEST_F(ConvertScenarios, ANewPlaylistThatCannotBeMadeIsReported)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 1, 1.0);
    MakeSources(files);
    settings::WriteInt(settings::kCheckBoxes, 0);
    Open();
    // A file that is no playlist already has the new playlist's file name.
    { std::ofstream(media_.File("Taken.sdi")) << "not a playlist"; }
    // The name passes the dialog's own check, as no playlist is called "Taken". The clash is with
    // a file in the media folder and comes out only when the controller makes the playlist, after
    // the import.
    TypePlaylistName("Taken");
    Click(CFileConvertDlg::kSelectAll);
    boxes::TakeAskedBoxes();
    ASSERT_TRUE(Execute());
    const std::vector<boxes::AskedBox> asked = boxes::TakeAskedBoxes();
    // The order is fixed: the failure to make the playlist is told first, then the completion of
    // the run. The dialog stays open, since the import itself succeeded.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, LoadAppString(58836));
    EXPECT_EQ(asked[0].caption, LoadAppString(58007));
    EXPECT_EQ(asked[1].text, LoadAppString(58847));
    EXPECT_EQ(dialog_->EndResult(), -1);
    EXPECT_TRUE(PlaylistTracks("Taken").empty());
    EXPECT_EQ(NewContentFiles(), 1u);
    // Although no playlist took the file, it is no longer listed as a new output, so a later run
    // cannot gather it into a playlist of its own.
    EXPECT_TRUE(controller_->NewOutputs().empty());
}

TEST_F(ConvertScenarios, AnExistingPlaylistOfTenTracksGetsThreeFilesAsTracksElevenToThirteen)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 3, 1.0);
    MakeSources(files);
    // Made before Open(), so that the playlist is among the entries of the combo box when
    // ChoosePlaylist looks for it.
    MakePlaylist("Evening", 10);
    Open();
    ChoosePlaylist("Evening");
    // Choosing a playlist fills the list with its tracks and the reading field with its reading,
    // the text MakePlaylist stores in the playlists it makes.
    EXPECT_EQ(dialog_->PlaylistList().GetItemCount(), 10);
    EXPECT_EQ(TextOf(dialog_->ReadingEdit()), "reading");
    const std::vector<std::string> before = Titles(PlaylistTracks("Evening"));
    Click(CFileConvertDlg::kSelectAll);
    ASSERT_TRUE(Execute());
    const std::vector<std::string> after = Titles(PlaylistTracks("Evening"));
    ASSERT_EQ(after.size(), 13u);
    // The first ten titles must be the same as before the run and in the same order; the new files
    // come after them in the order of their rows.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 10), before);
    EXPECT_EQ(std::vector<std::string>(after.begin() + 10, after.end()), (std::vector<std::string>{"w01", "w02", "w03"}));
    EXPECT_EQ(NewContentFiles(), 3u);
}

TEST_F(ConvertScenarios, ANameTakenByAnotherPlaylistIsRefusedAndTheDialogResets)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 1, 1.0);
    MakeSources(files);
    MakePlaylist("Evening", 2);
    settings::WriteInt(settings::kCheckBoxes, 0);
    Open();
    // Typing the name of an existing playlist is not the same as choosing it from the list: the
    // run is taken as one for a new playlist, and the name is refused as a duplicate.
    TypePlaylistName("Evening");
    Click(CFileConvertDlg::kSelectAll);
    boxes::TakeAskedBoxes();
    // Refused before any import starts.
    Click(CFileConvertDlg::kExecute);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadAppString(50011)});
    EXPECT_EQ(dialog_->EndResult(), -1);
    EXPECT_TRUE(::IsWindowEnabled(dialog_->m_hWnd));
    EXPECT_EQ(dialog_->PlaylistList().GetItemCount(), 0);
    EXPECT_NE(TextOf(dialog_->PlaylistCombo()), "Evening");
    EXPECT_EQ(PlaylistTracks("Evening").size(), 2u);
    EXPECT_EQ(NewContentFiles(), 0u);
}

TEST_F(ConvertScenarios, AMissingMediaFolderEndsTheDialog)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 1, 1.0);
    MakeSources(files);
    Open();
    Click(CFileConvertDlg::kSelectAll);
    // Changed after the dialog has opened, so the folder must be looked at again when the run
    // starts. The setting read at opening would still name a folder that exists.
    settings::WriteText(settings::kMediaPath, (LayerPath(media_.path()) + "\\gone").c_str());
    boxes::TakeAskedBoxes();
    ASSERT_TRUE(Execute());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadAppString(50032)});
    EXPECT_EQ(dialog_->EndResult(), IDOK);
}

TEST_F(ConvertScenarios, AFileRemovedAfterTheScanFailsItsStartWithItsMessage)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 2, 1.0);
    MakeSources(files);
    Open();
    Click(CFileConvertDlg::kSelectAll);
    std::filesystem::remove(sources_.File("w01.wav"));
    boxes::TakeAskedBoxes();
    ASSERT_TRUE(Execute());
    const std::vector<boxes::AskedBox> asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    CString text;
    // The unsigned number selects the CString::Format that loads its format text from the string
    // table; the path fills its placeholder. The expected message is this text followed directly
    // by the reason, string 58831.
    text.Format(58866u, (LayerPath(sources_.path()) + "\\w01.wav").c_str());
    EXPECT_EQ(asked[0].text, text.Std() + LoadAppString(58831));
    EXPECT_EQ(asked[0].caption, LoadAppString(58762));
    EXPECT_EQ(dialog_->EndResult(), IDOK);
    // w02 was checked and is still there, yet nothing is converted: the failed start of w01 ends
    // the run and the file after it is not tried.
    EXPECT_EQ(NewContentFiles(), 0u);
}

TEST_F(ConvertScenarios, ANoticeComesOncePerFileLeftOutUntilItsBoxSilencesThemForTheScan)
{
    // Three files that must be left out and one that fits: two mono MP3 files, a WAVE at 22.05
    // kHz, and d.wav at 44.1 kHz in stereo. Two files with the same reason show that notices are
    // given per file and not per reason.
    MakeSources({
        {"a.mp3", "sox -n -r 44100 -c 1 -b 16 -t wav - synth 1 sine 440 | lame --quiet -m m -b 64 - {}"},
        {"b.mp3", "sox -n -r 44100 -c 1 -b 16 -t wav - synth 1 sine 440 | lame --quiet -m m -b 64 - {}"},
        {"c.wav", "sox -n -r 22050 -c 2 -b 16 {} synth 1 sine 440"},
        {"d.wav", "sox -n -r 44100 -c 2 -b 16 {} synth 1 sine 440"},
    });
    const std::string folder = LayerPath(sources_.path()) + "\\";
    Open();
    EXPECT_EQ(FileRowNames(), std::vector<std::string>{"d"});
    EXPECT_EQ(notices_, (std::vector<std::string>{CImportNoticeDlg::MessageFor(folder + "a.mp3", 103).Std(),
                                                   CImportNoticeDlg::MessageFor(folder + "b.mp3", 103).Std(),
                                                   CImportNoticeDlg::MessageFor(folder + "c.wav", 203).Std()}));
    // Browse scans again: the notices come back, and the first one's box silences the rest.
    notices_.clear();
    silenceNextNotice_ = true;
    // The answer is queued before the click, because the chooser opens and is answered while the
    // click is being handled.
    boxes::QueueFolderChoice(LayerPath(sources_.path()));
    Click(CFileConvertDlg::kBrowse);
    // Three files are left out again, but the box of the first notice silences the other two. The
    // rows are the same as before: silencing affects the notices and not what is listed.
    EXPECT_EQ(notices_.size(), 1u);
    EXPECT_EQ(dialog_->NoticesSuppressed(), 1);
    EXPECT_EQ(FileRowNames(), std::vector<std::string>{"d"});
    // Browse stores the folder chosen when the dialog goes.
    const std::string other = sources_.File("other");
    std::filesystem::create_directory(other);
    boxes::QueueFolderChoice(LayerPath(other));
    Click(CFileConvertDlg::kBrowse);
    // The chooser must open at the folder the dialog shows at that moment, which is the sources
    // folder and not yet the one chosen here.
    EXPECT_EQ(boxes::LastChooserSelection(), LayerPath(sources_.path()));
    EXPECT_EQ(dialog_->FileList().GetItemCount(), 0);
    EXPECT_EQ(dialog_->ShownText(CFileConvertDlg::kFolderText), LayerPath(other));
    // A cancelled choice changes nothing.
    boxes::QueueFolderChoice(std::nullopt);
    Click(CFileConvertDlg::kBrowse);
    EXPECT_EQ(dialog_->CurrentFolder().Std(), LayerPath(other));
    dialog_->DestroyWindow();
    EXPECT_EQ(settings::ReadText(settings::kFileImportPath), LayerPath(other));
}

TEST_F(ConvertScenarios, AStoredFolderThatIsNotThereGivesWayToTheUsersMusicFolder)
{
    // A new user: no drive table, the desktop's user folders naming a music folder that holds a WAVE file.
    const std::string home = std::getenv("HOME");
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/Songs");
    // The file holds the text $HOME as it stands; C++ does not expand it, so whoever reads the
    // file has to put the home folder in its place.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Songs\"\n";
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 '" + home + "/Songs/tune.wav' synth 1 sine 440 gain -6"));
    settings::WriteText(settings::kFileImportPath, "C:\\Tavo_Data");
    {
        // The desktop's user folders are the new home's.
        test_support::EnvironmentValue config("XDG_CONFIG_HOME", home + "/.config");
        // The variable is needed only while the dialog picks its first folder, so the block around
        // it ends right after Open().
        Open();
    }
    EXPECT_EQ(dialog_->ShownText(CFileConvertDlg::kFolderText), LayerPath(home + "/Songs"));
    EXPECT_EQ(FileRowNames(), std::vector<std::string>{"tune"});
    // A stored folder that is there stays.
    dialog_->DestroyWindow();
    // Has to come after DestroyWindow(), which stores the dialog's current folder under the same
    // setting and would overwrite this value.
    settings::WriteText(settings::kFileImportPath, LayerPath(sources_.path()).c_str());
    Open();
    EXPECT_EQ(dialog_->ShownText(CFileConvertDlg::kFolderText), LayerPath(sources_.path()));
}

TEST_F(ConvertScenarios, AMusicFolderTheCodePageCannotNameGivesWayToTheHomeFolderWhereSuchFilesAreLeftOut)
{
    // The desktop's music folder has a letter code page 932 lacks: no path of the program's reaches it.
    const std::string home = std::getenv("HOME");
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/M\xc3\xbasica");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/M\xc3\xbasica\"\n";
    // One file for each way to go wrong or right: a song inside the folder that cannot be reached,
    // a tune in the home folder that must be listed, and a file in the home folder whose own name
    // cannot be written in the code page.
    for (const char* name : {"/M\xc3\xbasica/song.wav", "/tune.wav", "/Caf\xc3\xa9.wav"})
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 '" + home + name + "' synth 1 sine 440 gain -6"));
    settings::WriteText(settings::kFileImportPath, "C:\\Tavo_Data");
    {
        // The desktop's user folders are the new home's.
        test_support::EnvironmentValue config("XDG_CONFIG_HOME", home + "/.config");
        Open();
    }
    EXPECT_EQ(dialog_->ShownText(CFileConvertDlg::kFolderText), LayerPath(home));
    // A file whose name has such a letter is left out, with the notice for a file that cannot be read.
    EXPECT_EQ(FileRowNames(), std::vector<std::string>{"tune"});
    // Only the file in the home folder gets a notice. The song in the music folder gets none,
    // because that folder is never scanned. In the message a question mark stands where the letter
    // could not be converted.
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find(LayerPath(home) + "\\Caf?.wav"), std::string::npos) << notices_[0];
    dialog_->DestroyWindow();
    // The folder that took the place of the missing one is stored when the dialog goes, so the
    // next dialog starts there.
    EXPECT_EQ(settings::ReadText(settings::kFileImportPath), LayerPath(home));
}

TEST_F(ConvertScenarios, ThePcFiguresAreThoseOfTheFileSystemHoldingTheMediaFolder)
{
    const test_support::OtherFileSystemFolder media;
    // On a machine without a second file system the figures of the right and the wrong folder
    // would be the same and the test would prove nothing, so it is skipped.
    if (media.path().empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    settings::WriteText(settings::kMediaPath, LayerPath(media.path()).c_str());
    Open();
    const test_support::HostSpace space = test_support::SpaceOfHostFolder(media.path());
    const unsigned long long used = std::stoull(dialog_->ShownText(CFileConvertDlg::kUsedSpace));
    const unsigned long long free = std::stoull(dialog_->ShownText(CFileConvertDlg::kFreeSpace));
    // The two figures must add up exactly to the rounded-down total. With a total of 3000 and 1500
    // free, the total gives 3 and the free space 1, so the used space has to show 2; 1500 / 1000
    // rounded down by itself would give 1 and miss the sum.
    EXPECT_EQ(used + free, space.total / 1000);
    // Others may write meanwhile: a few megabytes either way.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(space.free / 1000), 50000.0);
}

// The pixels of a control as its dialog shows it.
std::vector<uint32_t> ShownPixels(HWND dialog, int id)
{
    platform::gdi::Bitmap shot;
    // An empty result means that no picture could be taken. Two empty results would compare as
    // equal, so a caller must check that there are pixels before it trusts a count of 0.
    if (!platform::present::Snapshot(dialog, shot))
        return {};
    RECT outer{}, control{};
    GetWindowRect(dialog, &outer);
    GetWindowRect(::GetDlgItem(dialog, id), &control);
    std::vector<uint32_t> pixels;
    // Both rectangles are in screen coordinates while the picture starts at the dialog's outer
    // corner, so that corner is subtracted: with the dialog at x = 100, a control at x = 130
    // begins at column 30. The mask leaves out the top byte, which is no part of the colour.
    for (int y = control.top - outer.top; y < control.bottom - outer.top; ++y)
        for (int x = control.left - outer.left; x < control.right - outer.left; ++x)
            pixels.push_back(shot.At(x, y) & 0xFFFFFF);
    return pixels;
}

size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Pixels that one side has and the other lacks count as different. The smaller size is taken
    // from the larger because size_t cannot be negative: sizes 12 and 10 start the count at 2, and
    // the first 10 pixels are then compared one by one.
    size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

TEST_F(ConvertScenarios, TheFolderAndSpaceTextsShowAfterABrowseAndARunWithNoWindowUncoveringThem)
{
    std::vector<SourceFile> files;
    MakeWaves(*this, files, 1, 0.5);
    MakeSources(files);
    const std::string other = sources_.File("other");
    std::filesystem::create_directory(other);
    // The second folder needs a file of its own, so that after the browse there is a row to select
    // and a run whose results change the space figures.
    std::filesystem::copy_file(sources_.File("w01.wav"), other + "/w02.wav");
    Open();
    // The chooser itself shows over the dialog: a folder's name typed, then OK with the box empty.
    int tries = 0;
    // Drives the real chooser, which it knows by its control 1152. On the first pass the chooser
    // is not yet at the wanted folder, so "other" is typed and OK enters it; on the next pass the
    // path matches and OK with an empty box accepts it. Any other modal box is ended with OK, so
    // that it cannot hold up the test.
    platform::dialogs::SetModalIdleHandler([&](HWND box) {
        if (::GetDlgItem(box, 1152) != nullptr) {
            char at[MAX_PATH] = {};
            GetDlgItemTextA(box, 1088, at, sizeof at);
            // Gives up after three passes. A chooser that never reaches the folder is then
            // cancelled, and the check after the click fails instead of the test running on for
            // ever.
            if (++tries > 3)
                EndDialog(box, IDCANCEL);
            else if (at != LayerPath(other))
                SetDlgItemTextA(box, 1152, "other");
            ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return;
        }
        EndDialog(box, IDOK);
    });
    Click(CFileConvertDlg::kBrowse);
    ASSERT_EQ(dialog_->CurrentFolder().Std(), LayerPath(other));
    // What each text shows now, against what a full repaint of the dialog shows.
    const auto shown = [&] {
        std::vector<std::vector<uint32_t>> texts;
        for (int id : {CFileConvertDlg::kFolderText, CFileConvertDlg::kUsedSpace, CFileConvertDlg::kFreeSpace})
            texts.push_back(ShownPixels(dialog_->m_hWnd, id));
        return texts;
    };
    const auto repainted = [&] {
        // Erases and redraws the dialog with its child windows at once, which gives the picture
        // that should have been on the screen already.
        dialog_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        return shown();
    };
    // Taken before repainted() is called, because the repaint itself would mend a text left
    // undrawn and hide the difference this test looks for.
    const auto afterBrowse = shown();
    ASSERT_FALSE(afterBrowse[0].empty());
    EXPECT_EQ(DifferingPixels(afterBrowse[0], repainted()[0]), 0u) << "the folder's path after the choice";

    Click(CFileConvertDlg::kSelectAll);
    ASSERT_TRUE(Execute());
    ASSERT_EQ(dialog_->EndResult(), -1);
    // The same order as above: first what the run left on the screen, then the repaint. Index 1 is
    // the used space and index 2 the free space, as listed in `shown`.
    const auto afterRun = shown();
    const auto full = repainted();
    EXPECT_EQ(DifferingPixels(afterRun[1], full[1]), 0u) << "the used space after the run";
    EXPECT_EQ(DifferingPixels(afterRun[2], full[2]), 0u) << "the free space after the run";
}

TEST_F(ConvertScenarios, TheMp3ModeSwitchesRemoveAndInsertMpeg2RowsByTheirFiles)
{
    // 70 characters are past the limit of 60 for row names, so the row shows the first six and
    // "~0". It checks that the mode switches find rows by their files, since the shown name
    // differs from the file's.
    const std::string longName(70, 'L');
    MakeSources({
        {"a.mp3", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 1 sine 440 | lame --quiet -b 128 - {}"},
        {"b.mp3", "sox -n -r 22050 -c 2 -b 16 -t wav - synth 1 sine 440 | lame --quiet -b 64 - {}"},
        {longName + ".mp3", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 1 sine 440 | lame --quiet -b 128 - {}"},
        {"w.wav", "sox -n -r 44100 -c 2 -b 16 {} synth 1 sine 440"},
    });
    const std::string folder = LayerPath(sources_.path()) + "\\";
    Open();
    const std::vector<std::string> all{"a", "b", "LLLLLL~0", "w"};
    EXPECT_EQ(FileRowNames(), all);
    EXPECT_TRUE(notices_.empty());
    // Checks b, the MPEG-2 file, and w, which both modes keep. Removing b must take its check with
    // it and leave w checked, although w moves up from row 3 to row 2.
    CheckRow(1, true);
    CheckRow(3, true);
    EXPECT_EQ(dialog_->CheckedCount(), 2);

    Click(CFileConvertDlg::kMpeg1Only);
    EXPECT_EQ(FileRowNames(), (std::vector<std::string>{"a", "LLLLLL~0", "w"}));
    EXPECT_EQ(dialog_->CheckedCount(), 1);
    EXPECT_EQ(notices_, std::vector<std::string>{CImportNoticeDlg::MessageFor(folder + "b.mp3", 101).Std()});
    // The numbers in column 1 start at 1 and close up after a removal: w, now at index 2, shows
    // "3". When b comes back it shows "4" again.
    EXPECT_EQ(dialog_->FileList().GetItemText(2, 1).Std(), "3");
    // Clicking the mode again changes nothing.
    notices_.clear();
    Click(CFileConvertDlg::kMpeg1Only);
    EXPECT_TRUE(notices_.empty());

    // The row of b returns to its old place between a and the long name, not to the end, and it
    // returns unchecked: the count stays at 1, the check of w.
    Click(CFileConvertDlg::kMpeg1And2);
    EXPECT_EQ(FileRowNames(), all);
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(dialog_->FileList().GetItemText(3, 1).Std(), "4");
    EXPECT_EQ(dialog_->CheckedCount(), 1);
}


TEST_F(ConvertScenarios, AnAlbumWithCharactersAFileNameCannotHoldNamesTheNewPlaylistNumberedPastATakenOne)
{
    MakeSources({
        {"a.mp3", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 1 sine 440 | lame --quiet -b 128 --add-id3v2 "
                  "--tl 'Blue:Sky?Night' - {}"},
        {"b.mp3", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 1 sine 660 | lame --quiet -b 128 --add-id3v2 "
                  "--tl 'Blue:Sky?Night' - {}"},
    });
    // Takes the name the album gives once ':' and '?' have become spaces, so the run has to add a
    // number: the full-width minus and zero first.
    MakePlaylist("Blue Sky Night", 1);
    Open();
    CheckRow(0, true);
    ASSERT_TRUE(Execute());
    // The full-width minus and zero.
    const std::string numbered = "Blue Sky Night\x81\x7C\x82\x4F";
    EXPECT_EQ(PlaylistTracks(numbered).size(), 1u);
    EXPECT_EQ(PlaylistTracks("Blue Sky Night").size(), 1u);
    // The next run takes the next number.
    CheckRow(1, true);
    ASSERT_TRUE(Execute());
    EXPECT_EQ(PlaylistTracks("Blue Sky Night\x81\x7C\x82\x50").size(), 1u);
    // The dialog has stayed open through both runs, so the second name was found in the same
    // dialog, after the first run had used the number zero.
    EXPECT_EQ(dialog_->EndResult(), -1);
}

// An album that cannot name a playlist's file is passed over as a blank one is: the next checked file's
// album names the playlist, or, with none, the name the dialog showed. The run makes its playlist and
// says nothing but that it is done.
TEST_F(ConvertScenarios, AnAlbumNoFileCanBeNamedAfterIsPassedOver)
{
    struct Case {
        const char* what;
        std::vector<std::string> albums;  // of the checked files, in row order
        const char* named;                // nullptr: the name the dialog showed
    } cases[] = {
        {"two dots", {".."}, nullptr},
        {"a control character", {"Blue\\001Sky"}, nullptr},
        {"then a usable album", {"..", "Night"}, "Night"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(sources_.path());
        std::filesystem::create_directories(sources_.path());
        std::vector<SourceFile> files;
        // The run number and the index name the files, "2-0.mp3" and "2-1.mp3" in the last case,
        // so the rows come in the order of the albums. The shell's printf turns the text \001 into
        // the control character itself before lame stores it as the album.
        for (size_t i = 0; i < c.albums.size(); ++i)
            files.push_back({std::to_string(run) + "-" + std::to_string(i) + ".mp3",
                             "sox -n -r 44100 -c 2 -b 16 -t wav - synth 0.5 sine 440 | lame --quiet -b 128 --add-id3v2 "
                             "--tl \"$(printf '" + c.albums[i] + "')\" - {}"});
        ++run;
        MakeSources(files);
        Open();
        for (size_t i = 0; i < c.albums.size(); ++i)
            CheckRow(static_cast<int>(i), true);
        // The name is read before the run, as the dialog offers another one afterwards. It is the
        // expected playlist name in the cases where no album is usable.
        CString shown;
        dialog_->PlaylistCombo().GetWindowText(shown);
        const std::string name = c.named != nullptr ? c.named : shown.Std();
        boxes::TakeAskedBoxes();
        ASSERT_TRUE(Execute());
        std::vector<std::string> asked;
        for (const boxes::AskedBox& box : boxes::TakeAskedBoxes())
            asked.push_back(box.text);
        EXPECT_EQ(asked, std::vector<std::string>{LoadAppString(58847)});
        // The playlist holds as many tracks as there are albums: a file whose album was passed
        // over is still converted and joins the playlist named after the other.
        EXPECT_EQ(PlaylistTracks(name).size(), c.albums.size()) << name;
        controller_->SetConversionDialog(nullptr);
        dialog_.reset();
    }
}

class ConvertButtons : public ConvertScenarios {
protected:
    // `count` tiny WAVE files, copies of one made by sox.
    void MakeCopies(int count)
    {
        // The folder must not hold these names yet, because copy_file throws when its target
        // exists. Copying one short file is much quicker than running sox for each of 60, and
        // three digits keep the rows in number order.
        const std::string first = sources_.File("c001.wav");
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 '" + first + "' synth 0.1 sine 440"));
        for (int i = 2; i <= count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "c%03d.wav", i);
            std::filesystem::copy_file(first, sources_.File(name));
        }
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(dialog_->m_hWnd, id)) != FALSE; }
};

TEST_F(ConvertButtons, SelectAllClearAllAndExecuteFollowTheRowsAndChecksOfBothLists)
{
    // The table follows three rules. Clear All needs a check. Select All needs an unchecked row
    // and room for the whole list: files and playlist tracks together at most 99. Execute needs a
    // check and at most 99 for checked files and tracks: 60 + 39 = 99 passes, 60 + 40 = 100 does
    // not, and 59 + 40 = 99 passes again while Select All stays off.
    struct Case {
        const char* what;
        int files;
        int playlistTracks;  // 0: a new playlist
        int checked;         // the first rows checked one by one
        int unchecked;       // then the first rows unchecked again
        bool selectAll, clearAll, execute;
    } table[] = {
        {"nothing checked", 3, 0, 0, 0, true, false, false},
        {"one of three", 3, 0, 1, 0, true, true, true},
        {"all three", 3, 0, 3, 0, false, true, true},
        {"checked and unchecked", 3, 0, 2, 2, true, false, false},
        {"60 files and 39 tracks: 99 rows", 60, 39, 60, 0, false, true, true},
        {"60 files and 40 tracks: 100 rows", 60, 40, 60, 0, false, true, false},
        {"one unchecked of those", 60, 40, 60, 1, false, true, true},
        {"100 rows, nothing checked", 60, 40, 0, 0, false, false, false},
    };
    int number = 0;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Playlists made in earlier cases stay with the controller, so each case gets a name of
        // its own and ChoosePlaylist cannot find an older one.
        const std::string playlist = "Tracks " + std::to_string(++number);
        std::filesystem::remove_all(sources_.path());
        std::filesystem::create_directories(sources_.path());
        MakeCopies(c.files);
        if (c.playlistTracks)
            MakePlaylist(playlist, c.playlistTracks);
        Open();
        ASSERT_EQ(dialog_->FileList().GetItemCount(), c.files);
        if (c.playlistTracks)
            ChoosePlaylist(playlist);
        for (int row = 0; row < c.checked; ++row)
            CheckRow(row, true);
        for (int row = 0; row < c.unchecked; ++row)
            CheckRow(row, false);
        EXPECT_EQ(dialog_->CheckedCount(), c.checked - c.unchecked);
        EXPECT_EQ(Enabled(CFileConvertDlg::kSelectAll), c.selectAll);
        EXPECT_EQ(Enabled(CFileConvertDlg::kClearAll), c.clearAll);
        EXPECT_EQ(Enabled(CFileConvertDlg::kExecute), c.execute);
        controller_->SetConversionDialog(nullptr);
        dialog_.reset();
    }
}

TEST_F(ConvertButtons, SelectAllAndClearAllSetEveryCheckBox)
{
    MakeCopies(4);
    Open();
    Click(CFileConvertDlg::kSelectAll);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(dialog_->FileList().GetCheck(row));
    EXPECT_FALSE(Enabled(CFileConvertDlg::kSelectAll));
    EXPECT_TRUE(Enabled(CFileConvertDlg::kExecute));
    // Select All has just been disabled, and a disabled button would leave the keyboard with
    // nowhere to go, so the focus must have moved on to Clear All.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog_->m_hWnd, CFileConvertDlg::kClearAll));
    Click(CFileConvertDlg::kClearAll);
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(dialog_->FileList().GetCheck(row));
    EXPECT_EQ(dialog_->CheckedCount(), 0);
    EXPECT_TRUE(Enabled(CFileConvertDlg::kSelectAll));
    EXPECT_FALSE(Enabled(CFileConvertDlg::kClearAll));
    EXPECT_FALSE(Enabled(CFileConvertDlg::kExecute));
}

TEST_F(ConvertButtons, TheNameCheckNamesTheFieldToMend)
{
    MakeCopies(1);
    Open();
    Click(CFileConvertDlg::kSelectAll);
    const HWND combo = dialog_->PlaylistCombo().m_hWnd, reading = dialog_->ReadingEdit().m_hWnd;
    // Each row has one fault, so one box is expected and the order of the checks does not matter.
    // The long mixed name has 15 letters, 8 spaces and 8 double-byte characters, 31 characters in
    // 39 bytes, and gets the same message as 31 letters.
    struct Case {
        std::string name, reading;
        UINT text;
        HWND field;
    } table[] = {
        {"", "abc", 58823, combo},
        {"Good", "\x82\xA0", 50023, reading},
        {std::string(31, 'n'), "abc", 58823, combo},
        {std::string(15, 'n') + std::string(8, ' ') + "\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0",
         "abc", 58823, combo},
        {"Good", std::string(61, 'r'), 58824, reading},
        {"Bad:name", "abc", 50026, combo},
        {"Bad~name", "abc", 50026, combo},
        // No playlist file can have these names.
        {"..", "abc", 50026, combo},
        {"Tab\tname", "abc", 50026, combo},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name + " / " + c.reading);
        dialog_->PlaylistCombo().SetWindowText(c.name.c_str());
        dialog_->ReadingEdit().SetWindowText(c.reading.c_str());
        boxes::TakeAskedBoxes();
        Click(CFileConvertDlg::kExecute);
        const std::vector<boxes::AskedBox> asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, LoadAppString(c.text));
        EXPECT_EQ(asked[0].caption, LoadAppString(58001));
        const HWND focus = ::GetFocus();
        // The edit field inside a combo box is a child window and may be the one that has the
        // focus, so a child of the expected field is accepted too.
        EXPECT_TRUE(focus == c.field || ::IsChild(c.field, focus));
        EXPECT_EQ(dialog_->Progress(), nullptr);
    }
}

// A name typed into the file list's name cell is kept only when the base's title rule passes it (30
// characters of decoded text at most); a refused one gets the base's message and leaves the row as it
// was, and Escape changes nothing.
TEST_F(ConvertButtons, NameEditsInTheFileListPassTheTitleRule)
{
    const std::string wide = "\x82\xA0";  // one double-byte character
    auto repeat = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    // The pair of double-byte cases shows that characters count and not bytes: 30 wide characters
    // and 29 wide ones with "ab" both take 60 bytes, but the second has 31 characters and is
    // refused.
    struct Case {
        const char* what;
        std::string text;
        bool typed;   // typed key by key, else put into the editor whole
        UINT ending;  // VK_RETURN or VK_ESCAPE
        bool kept;
        UINT message;  // 0: none
    } cases[] = {
        {"30 characters", std::string(30, 't'), true, VK_RETURN, true, 0},
        {"31 characters", std::string(31, 't'), true, VK_RETURN, false, 58823},
        {"30 double-byte characters", repeat(wide, 30), false, VK_RETURN, true, 0},
        {"31 characters in 60 bytes", repeat(wide, 29) + "ab", false, VK_RETURN, false, 58823},
        {"an empty name", "", false, VK_RETURN, true, 0},
        {"Escape", "Other", true, VK_ESCAPE, false, 0},
    };
    MakeCopies(2);
    Open();
    CListCtrl& list = dialog_->FileList();
    // Gives a point in screen coordinates, as the input functions take them: 4 pixels into the
    // column, after the widths of the columns before it, and halfway down the row. It counts on
    // the columns being shown in the order of their indexes.
    auto cellPoint = [&](int row, int column) {
        CRect bounds;
        list.GetItemRect(row, &bounds, LVIR_BOUNDS);
        int x = bounds.left + 4;
        for (int c = 0; c < column; ++c)
            x += list.GetColumnWidth(c);
        POINT p{x, (bounds.top + bounds.bottom) / 2};
        ::ClientToScreen(list.m_hWnd, &p);
        return p;
    };
    auto click = [&](POINT p) {
        platform::input::MouseMove(p);
        platform::input::MouseButton(p, platform::input::Button::left, true);
        platform::input::MouseButton(p, platform::input::Button::left, false);
        Pump();
        platform::test::AdvanceClock(1000);  // no double click with the next
    };
    auto key = [&](UINT vk) {
        platform::input::Key(vk, true);
        platform::input::Key(vk, false);
        Pump();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one dialog, so a name kept by one case is the starting text of the next.
        // The old values are read anew here: after the first case the row holds 30 letters, and
        // the refused 31 must bring those back.
        const std::string before = static_cast<const char*>(list.GetItemText(1, CConvertSourceList::kNameColumn));
        const ConvertFileInfo* info = dialog_->RowInfo(1);
        ASSERT_NE(info, nullptr);
        const std::string titleBefore = info->title;
        const int editedBefore = info->titleEdited;
        // The first click, outside the name cell, selects the row; the second, on the name, opens
        // the editor. The clock step inside `click` keeps the two from counting as a double click.
        click(cellPoint(1, 1));
        click(cellPoint(1, CConvertSourceList::kNameColumn));
        HWND editor = ::GetDlgItem(list.m_hWnd, CLabelEdit::kControlId);
        ASSERT_NE(editor, nullptr);
        if (c.typed) {
            // Empties the editor before typing. This works because the old name is selected as a
            // whole when the editor opens; otherwise Delete would take away a single character.
            key(VK_DELETE);
            platform::input::Text(c.text.c_str());
            Pump();
        } else {
            ::SetWindowTextA(editor, c.text.c_str());
        }
        // The message box opens while the ending key is being handled, so its answer must wait
        // beforehand. It is queued only where a box is expected, or it would be left over for a
        // later case.
        if (c.message != 0)
            boxes::QueueMessageBoxAnswer(IDOK);
        boxes::TakeAskedBoxes();
        key(c.ending);
        // The editor closes in every case, also after a refused name: the user is not kept in the
        // field until the name is right.
        EXPECT_EQ(::GetDlgItem(list.m_hWnd, CLabelEdit::kControlId), nullptr);
        const std::vector<boxes::AskedBox> asked = boxes::TakeAskedBoxes();
        if (c.message == 0) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, LoadAppString(c.message));
            EXPECT_EQ(asked[0].caption, LoadAppString(58001));
        }
        // The row is asked for again after the edit instead of using the earlier pointer, which
        // need not be valid once the row has changed.
        info = dialog_->RowInfo(1);
        ASSERT_NE(info, nullptr);
        const std::string cell = static_cast<const char*>(list.GetItemText(1, CConvertSourceList::kNameColumn));
        if (c.kept) {
            EXPECT_EQ(cell, c.text);
            EXPECT_EQ(info->title, c.text);
            EXPECT_EQ(info->titleEdited, 1);
        } else {
            EXPECT_EQ(cell, before);
            EXPECT_EQ(info->title, titleBefore);
            // Compared with the earlier value and not with 0, since the kept names of earlier
            // cases have already marked this row as edited.
            EXPECT_EQ(info->titleEdited, editedBefore);
        }
        // The other row is left alone.
        EXPECT_EQ(dialog_->RowInfo(0)->titleEdited, 0);
    }
}

}  // namespace
}  // namespace convert_test
