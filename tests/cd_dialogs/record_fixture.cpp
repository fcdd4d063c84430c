/*
 * Drives the recording dialog through whole runs against a simulated CD drive, an optional card
 * and a simulated clock. A test maps a disc, starts the controller and then opens the dialog, in
 * that order, because the start expects to open the CD source at once. Clicks and row checks are
 * sent as window messages and followed by pumping, so the dialog's own handlers do the work. While
 * a run is awaited, a helper thread moves the clock on whenever the other threads have nothing
 * left to do. The remaining helpers read back the media files, the card, the library and the PCM
 * expected from the disc.
 */
#include "tests/cd_dialogs/record_fixture.h"

#include <algorithm>
#include <cstring>

#include "app/model/cd_drive_manager_lookup.h"
#include "app/shell/name_code.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/transfer_ids.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/kernel/quiet.h"
#include "platform/kernel/threads.h"
#include "platform/timers/timers.h"
#include "platform/shell/shell.h"
#include "platform/wave/wave.h"
#include "tests/app_transfer/transfer_fixture.h"

namespace record_test {

ClockMinder::ClockMinder()
{
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. The duplicate is
    // a real handle to the constructing thread, so the object must be made on the GUI thread.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gui_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    thread_ = CreateThread(nullptr, 0, &ClockMinder::Run, this, 0, nullptr);
}

ClockMinder::~ClockMinder()
{
    // The flag comes first so that Run can leave its loop. The handles are closed after the wait,
    // because Run uses gui_ until it returns.
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(gui_);
}

DWORD CALLBACK ClockMinder::Run(void* raw)
{
    auto* self = static_cast<ClockMinder*>(raw);
    const HANDLE gui[] = {self->gui_};
    while (!self->stop_) {
        // Only once nothing but the clock can make any thread go on.
        platform::wave::test::WaitForCallbacks();
        // The wait also watches stop_, so the destructor need not wait for the GUI thread to
        // become quiet; false ends the loop without another step of the clock.
        if (!platform::kernel::WaitUntilQuiet(gui, &self->stop_))
            break;
        platform::test::AdvanceClock(50);
    }
    return 0;
}

BOOL LoggingRecordDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A zero lParam picks out commands posted by the program; a control's notification carries its
    // window handle there. The id is logged before the base class handles it, so commands raised
    // during that handling come later in the list.
    if (lParam == 0 && (id == ID_TRANSFER_ROW_DONE || id == ID_TRANSFER_NEXT_ITEM || id == ID_TRANSFER_FINISHED ||
                        id == ID_TRANSFER_CANCEL || id == ID_CARD_SEND_NEXT_ITEM || id == ID_CARD_SEND_FINISHED))
        commands.push_back(id);
    const BOOL handled = CRecordDlg::OnCommand(wParam, lParam);
    if (lParam == 0 && afterCommand)
        afterCommand(id);
    return handled;
}

// The hook keeps a reference to stopped, so the caller's variable must live as long as the hook
// can run.
void LoggingRecordDlg::StopTheSendAfterItsFirstTitle(bool& stopped)
{
    stopped = false;
    afterCommand = [this, &stopped](UINT id) {
        if (id == ID_CARD_SEND_FINISHED && !stopped && Progress() && CardTransferRunning()) {
            // Set before the cancel, since SendMessage returns only after the cancel is handled,
            // and commands arriving meanwhile must not cancel again.
            stopped = true;
            Progress()->SendMessage(WM_COMMAND, IDCANCEL, 0);
        }
    };
}

void RecordTest::RecordStoppingTheSendAfterItsFirstTitle(LoggingRecordDlg& d, bool& stopped)
{
    SetCheckBox(CRecordDlg::kSendToCard, true);
    d.StopTheSendAfterItsFirstTitle(stopped);
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    Click(CRecordDlg::kExecute);
    ASSERT_TRUE(RunEnded());
}

void RecordTest::SetUp()
{
    CardControllerTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here.
    if (IsSkipped())
        return;
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg decodes the recorded files";
    ASSERT_TRUE(transfer_test::LoadTransferResources());
    platform::shell::test::TakeAskedBoxes();
    aspi::ResetForTests();
    settings::WriteText(settings::kCdMediaPath, "D");
}

void RecordTest::TearDown()
{
    // The controller lets go of both dialogs before they are destroyed and before the base class
    // takes the controller down. Either pointer may be null when the test was skipped or failed
    // early.
    if (dialog_) {
        if (controller_) {
            controller_->SetRecordDialog(nullptr);
            controller_->SetProgressDialog(nullptr);
        }
        dialog_.reset();
    }
    CardControllerTest::TearDown();
    SetCdDriveLookupFactory(nullptr);
    aspi::ResetForTests();
}

// Each entry of sectors is one track's length. In titles the disc's own title comes first, then
// the tracks'; an empty list makes a disc without CD-TEXT.
void RecordTest::MapDisc(const std::vector<uint32_t>& sectors, const std::vector<std::string>& titles,
                         const std::vector<std::string>& performers)
{
    // A new folder for each disc keeps a second disc in the same test from overwriting the first
    // one's files.
    const std::string folder = temp_.File("disc" + std::to_string(++discs_));
    std::filesystem::create_directories(folder);
    std::vector<test_support::SimTrackSpec> specs;
    for (uint32_t n : sectors)
        specs.push_back({n});
    std::vector<uint8_t> cdText;
    if (!titles.empty())
        cdText = test_support::BuildCdTextPacks({{0, false, titles, performers}});
    std::string error;
    discSettings_ = test_support::WriteSimDisc(folder, specs, cdText);
    drive_ = cdrom::MapSimCdDrive(kCdLetter, discSettings_, &error);
    ASSERT_NE(drive_, nullptr) << error;
    sectors_ = sectors;
    UseCdDriveManager();
}

void RecordTest::Start(bool card, const std::function<void()>& prepareCard)
{
    // The card is put in and prepared before the controller starts, so the controller finds it in
    // its final state.
    if (card)
        InsertCard(kCardLetter);
    if (card && prepareCard)
        prepareCard();
    StartController();
    if (card) {
        ASSERT_TRUE(WaitForCardCount(1));
    }
    ASSERT_EQ(controller_->OpenCdSource(), 1);
}

// The reference is good until dialog_ is reset. To open another dialog, detach this one from the
// controller and reset it first.
LoggingRecordDlg& RecordTest::Open()
{
    dialog_ = std::make_unique<LoggingRecordDlg>();
    dialog_->SetController(controller_.get());
    controller_->SetRecordDialog(dialog_.get());
    EXPECT_TRUE(dialog_->Create(CRecordDlg::kTemplate, nullptr));
    dialog_->ShowWindow(SW_SHOW);
    Pump();
    return *dialog_;
}

void RecordTest::Click(int id)
{
    // Sends the dialog what a button press would. With the control's handle in lParam, OnCommand
    // does not log the click.
    dialog_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(::GetDlgItem(dialog_->m_hWnd, id)));
    Pump();
}

void RecordTest::SetCheckBox(int id, bool checked)
{
    ::SendMessageA(::GetDlgItem(dialog_->m_hWnd, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // BM_SETCHECK changes the box without telling its parent, so the click message is sent as
    // well. It goes to the dialog and not to the button, so it does not toggle the box back.
    Click(id);
}

void RecordTest::CheckRow(int row)
{
    dialog_->CdList().SetCheck(row, TRUE);
    dialog_->SendMessage(UM_RECORD_ROW_CHECKED, static_cast<WPARAM>(row), 0);
    Pump();
}

bool RecordTest::RunEnded()
{
    // The clock moves only while this object lives, so simulated time stands still outside the
    // wait.
    ClockMinder minder;
    return RunUntil([&] {
        if (dialog_->EndResult() != -1)
            return true;
        if (dialog_->Progress() != nullptr)
            return false;
        // A card transfer is posted once the recording ended.
        MSG msg;
        // The gap between recording and card transfer has no progress dialog either, so a waiting
        // WM_COMMAND means the run goes on. The message is only looked at and stays queued for the
        // pump.
        return !PeekMessageA(&msg, dialog_->m_hWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE);
    });
}

std::string RecordTest::CardFolder()
{
    return ImageOn(kCardLetter).Mtools("mdir", {"-a", "::/SD_AUDIO"}).output;
}

std::vector<std::filesystem::path> RecordTest::MediaFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media_.path()))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the list comparable.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::filesystem::path> RecordTest::ContentFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& f : MediaFiles())
        if (f.extension() == ".sdi" && f.stem() != "Disc")
            files.push_back(f);
    return files;
}

// Returns -1 when the library, the playlist or its count cannot be had, which keeps a failure
// apart from an empty playlist's 0.
int RecordTest::LibraryPlaylistCount(const char* name)
{
    ITitle* playlist = nullptr;
    int32_t count = -1;
    std::string stored;
    EncodeWideName(stored, name);
    IContentLibrary* library = controller_->Model().Library();
    if (library == nullptr || library->FindTitleByName(stored.c_str(), &playlist) != S_OK || playlist == nullptr ||
        playlist->GetTrackCount(&count) != S_OK)
        return -1;
    return count;
}

// Rebuilds the samples of a track, counted from 1, from the noise at its place on the disc. With
// tracks of 150 sectors, track 2 starts at byte 150 * 2352 = 352800 and gives 176400 samples.
std::vector<int16_t> RecordTest::DiscPcm(int track)
{
    uint64_t start = 0;
    for (int i = 0; i < track - 1; ++i)
        start += sectors_[static_cast<size_t>(i)];
    const size_t bytes = static_cast<size_t>(sectors_[static_cast<size_t>(track - 1)]) * 2352;
    std::vector<uint8_t> raw(bytes);
    test_support::FillNoise(start * 2352, raw.data(), raw.size());
    std::vector<int16_t> pcm(bytes / 2);
    std::memcpy(pcm.data(), raw.data(), bytes);
    return pcm;
}

}  // namespace record_test
