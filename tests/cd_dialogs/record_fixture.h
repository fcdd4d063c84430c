// The recording dialog on the real controller, core, stream module and card plug-in: a simulated CD drive
// D: with a disc of short tracks, the media folder, and a FAT16 card image in a simulated reader on H:.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cd/dialogs/record_dialog.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "platform/cdrom/sim_cd_drive.h"
#include "tests/app_controller/card_controller_fixture.h"
#include "tests/support/cd/sim_disc.h"

namespace record_test {

constexpr char kCardLetter = 'H';
constexpr char kCdLetter = 'D';

// While it lives, the layer's clock moves on in steps whenever the GUI thread is blocked in a wait: a
// handler that closes a stream unit waits for threads that pause on that clock.
class ClockMinder {
public:
    ClockMinder();
    ~ClockMinder();
    ClockMinder(const ClockMinder&) = delete;
    ClockMinder& operator=(const ClockMinder&) = delete;

private:
    static DWORD CALLBACK Run(void* self);
    HANDLE gui_ = nullptr;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
};

// The dialog that logs the progress window's commands.
class LoggingRecordDlg : public CRecordDlg {
public:
    std::vector<UINT> commands;
    // Called after each command of the progress window is handled.
    std::function<void(UINT)> afterCommand;
    using CRecordDlg::OnCancelRun;

    // Stops the card transfer, as the progress window's Cancel does, once its first title has gone to
    // the card; `stopped` tells whether it came to that.
    void StopTheSendAfterItsFirstTitle(bool& stopped);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class RecordTest : public card_controller_test::CardControllerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a disc of `tracks` (sectors each) into D:, with CD-TEXT titles when `titles` is not empty (the
    // disc's first, then each track's).
    void MapDisc(const std::vector<uint32_t>& sectors, const std::vector<std::string>& titles,
                 const std::vector<std::string>& performers = {});
    // Starts the controller over the disc and, when `card`, a fresh card, which `prepareCard` may fill
    // before the controller sees it.
    void Start(bool card, const std::function<void()>& prepareCard = {});
    LoggingRecordDlg& Open();
    void Click(int id);
    void SetCheckBox(int id, bool checked);
    void CheckRow(int row);
    // Until the run (and a card transfer after it) has ended or the dialog has.
    bool RunEnded();
    // Records the checked rows with the card option set, answers the run's one box with OK and stops the
    // card transfer once its first title is on the card; `stopped` tells whether it came to that.
    void RecordStoppingTheSendAfterItsFirstTitle(LoggingRecordDlg& d, bool& stopped);
    std::string CardFolder();
    // The content files in the media folder.
    std::vector<std::filesystem::path> MediaFiles();
    // The recorded tracks' content files (not the playlists').
    std::vector<std::filesystem::path> ContentFiles();
    // The tracks of the library's playlist of that name, -1 when there is none.
    int LibraryPlaylistCount(const char* name);
    // The PCM of track `track` (1-based) of the disc as its image holds it.
    std::vector<int16_t> DiscPcm(int track);

    std::unique_ptr<LoggingRecordDlg> dialog_;
    std::shared_ptr<cdrom::SimCdDrive> drive_;
    // The settings the drive was opened with, for a test that adds faults to them.
    cdrom::SimCdSettings discSettings_;
    std::vector<uint32_t> sectors_;
    int discs_ = 0;
};

}  // namespace record_test
