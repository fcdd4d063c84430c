// The core's events as the controller hears them through the real event manager: awaited completions,
// errors routed to the open transfer dialog or the player, progress notices, and the queued texts.
#include "tests/app_controller/controller_fixture.h"

#include "app/controller/controller_messages.h"
#include "platform/ole/ole.h"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;

// Fires events through the model's event manager, so the tests cover the path from the manager to
// the controller's handlers and on to the window doubles, whose logs show what arrived.
class ControllerEvents : public ControllerTest {
protected:
    // The record is untyped, so the compiler can't check it against the id: each caller must pass
    // the address of the record that belongs to that event.
    void Fire(int id, void* record) { controller_->Model().EventManager()->FireEvent(id, record); }
    // The text is freed as soon as Fire returns, so a receiver can't keep the record's pointer for
    // later. Tests read the player's log without pumping, since the error is handled during the
    // call.
    void FireError(int32_t code)
    {
        AspErrorEvent record{code, 0, SysAllocString(u"x")};
        Fire(kEventError, &record);
        SysFreeString(record.text);
    }
};

TEST_F(ControllerEvents, AnAwaitedErrorEndsTheWaitStoppedThenIsShown)
{
    controller_->Play();
    ASSERT_EQ(controller_->Ready(), 0);
    // Empties the log of what Play itself caused, leaving only the calls that follow the error.
    player_.log.Take();
    FireError(130);
    EXPECT_EQ(controller_->Ready(), 1);
    EXPECT_TRUE(InputEnabled());
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
    EXPECT_TRUE(controller_->AwaitedEvents().none());
    const Log log = player_.log.Take();
    ASSERT_FALSE(log.empty());
    // The message must be the last thing the player hears, after any other calls made while the
    // wait is being ended.
    EXPECT_EQ(log.back(), "ShowEngineMessage(130)");
}

TEST_F(ControllerEvents, AnErrorGoesToTheFirstOpenTransferDialogOrThePlayer)
{
    RecordDouble record;
    CheckOutDouble checkOut;
    ConversionDouble conversion;
    CheckInDouble checkIn;
    struct Case {
        bool record, checkOut, conversion, checkIn;
        const char* receiver;  // null: nobody
    };
    // Without check-in the order is record, check-out, conversion, then the player. An open
    // check-in dialog silences the error only together with check-out: row four reaches nobody,
    // while check-in beside conversion leaves it to conversion, and check-in alone leaves it to
    // the player.
    const Case table[] = {
        {false, false, false, false, "player"},
        {true, true, true, false, "record"},
        {false, true, true, false, "checkout"},
        {false, true, false, true, nullptr},
        {false, false, true, true, "conversion"},
        {false, false, false, true, "player"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.receiver ? c.receiver : "nobody");
        // Each row sets all four dialogs, null included, so no dialog stays open from the row
        // before.
        controller_->SetRecordDialog(c.record ? &record : nullptr);
        controller_->SetCheckOutDialog(c.checkOut ? &checkOut : nullptr);
        controller_->SetConversionDialog(c.conversion ? &conversion : nullptr);
        controller_->SetCheckInDialog(c.checkIn ? &checkIn : nullptr);
        player_.log.Take();
        FireError(2);
        Log heard;
        // The logs are joined into one list, so a second receiver would add a line and fail the
        // comparison, even if the right one was called too.
        for (CallLog* log : {&player_.log, &record.log, &checkOut.log, &conversion.log})
            for (const std::string& line : log->Take())
                heard.push_back(line);
        const std::string expected = !c.receiver                           ? ""
                                     : std::string(c.receiver) == "player" ? "ShowEngineMessage(2)"
                                                                            : std::string(c.receiver) + ".OnOperationStatus(2)";
        EXPECT_EQ(heard, expected.empty() ? Log{} : Log{expected});
    }
    // The dialog doubles are locals and the controller outlives them, so its pointers are cleared
    // before they go out of scope.
    controller_->SetRecordDialog(nullptr);
    controller_->SetCheckOutDialog(nullptr);
    controller_->SetConversionDialog(nullptr);
    controller_->SetCheckInDialog(nullptr);
}

TEST_F(ControllerEvents, ProgressNoticesReachTheProgressDialogOnlyWhileItIsOpen)
{
    PlainDouble<IProgressWindow> progress;
    // Distinct values show that both fields arrive in order: {3, 40} must come out as
    // message(1142, 3, 40).
    EventProgressRecord step{3, 40};
    EventPositionRecord bytes{2, 123456};
    EventFinishedRecord finished{0, 0, kFinishedNormal};
    // The closed round runs first: a notice kept back while no dialog was open would turn up as an
    // extra line in the open round.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        controller_->SetProgressDialog(open ? &progress : nullptr);
        Fire(kEventProgress, &step);
        Fire(kEventBytesWritten, &bytes);
        Fire(kEventJobFinished, &finished);
        // Steps and percentages are sent (heard at once), the next item is posted (heard after a pump).
        const Log sent = progress.log.Take();
        Pump();
        const Log posted = progress.log.Take();
        if (open) {
            EXPECT_EQ(sent, (Log{"message(1142, 3, 40)", "message(1144, 2, 123456)"}));
            EXPECT_EQ(posted, Log{"message(1143, 0, 0)"});
        } else {
            EXPECT_EQ(sent, Log{});
            EXPECT_EQ(posted, Log{});
        }
    }
    controller_->SetProgressDialog(nullptr);
}

TEST_F(ControllerEvents, ATrackChangePostsTheRefreshToThePlayer)
{
    EventTrackChangedRecord record{2, 0};
    Fire(kEventTrackChanged, &record);
    // Nothing may be heard before the pump: the refresh is posted, so the event handler returns
    // before the player acts on it.
    EXPECT_EQ(player_.log.Take(), Log{});
    Pump();
    EXPECT_EQ(player_.log.Take(), Log{"WM_COMMAND " + std::to_string(ID_REFRESH_TRACK_INFO)});
}

TEST_F(ControllerEvents, ARefusedPlayOrPauseEndsTheWaitAndAsksForTheMessage)
{
    struct Case {
        int command;
        bool endsWait;
    };
    // Only a failed stop leaves the wait going, so Ready stays 0 and no message is asked for; the
    // other three end it.
    const Case table[] = {{CPlayerCommandWnd::kPlayFailed, true},
                          {CPlayerCommandWnd::kPlayFromFailed, true},
                          {CPlayerCommandWnd::kStopFailed, false},
                          {CPlayerCommandWnd::kPauseFailed, true}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.command);
        controller_->Play();
        MSG message;
        // Takes commands waiting for the command window off the queue without dispatching them.
        // The Pump at the end of the row then can't run them, and the outcome depends only on the
        // failure reported by hand.
        while (PeekMessageA(&message, controller_->CommandWindow().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        }
        player_.log.Take();
        controller_->OnPlayerCommandFailed(c.command);
        EXPECT_EQ(controller_->Ready(), c.endsWait ? 1 : 0);
        EXPECT_EQ(InputEnabled(), c.endsWait);
        const Log log = player_.log.Take();
        EXPECT_EQ(!log.empty() && log.back() == "ShowEngineMessage(-1)", c.endsWait);
        // After the failed stop the controller is still waiting, so a failed play ends that wait
        // and the next row's Play starts from the ready state.
        if (!c.endsWait)
            controller_->OnPlayerCommandFailed(CPlayerCommandWnd::kPlayFailed);
        Pump();
    }
}

TEST_F(ControllerEvents, QueuedPackageTextsAreProcessedTogetherWithOneRefreshAndWaitWhileEditing)
{
    const char16_t* first = u"C:\\downloads\\a.sdi";
    const char16_t* second = u"C:\\downloads\\b.sdi";
    const std::string process = "WM_COMMAND " + std::to_string(ID_PROCESS_DEVICE_QUEUE);
    controller_->SetEditingBusy(1);
    // The record for these events is the address of the string pointer, not the string itself.
    Fire(32, &first);
    Fire(33, &second);
    Pump();
    EXPECT_EQ(player_.log.Take(), Log{});
    controller_->SetEditingBusy(0);
    // The third event, fired once editing is over, brings a single processing command for
    // everything queued so far.
    Fire(32, &first);
    Pump();
    EXPECT_EQ(player_.log.Take(), Log{process});
    playlist_.log.Take();
    // Called directly because the player double only logs the command and doesn't carry it out.
    controller_->ProcessQueuedEvents();
    const Log refresh = playlist_.log.Take();
    EXPECT_EQ(std::count(refresh.begin(), refresh.end(), "EnableButtons(-1)"), 1);
    // The queue is empty now: processing again refreshes nothing.
    controller_->ProcessQueuedEvents();
    EXPECT_EQ(playlist_.log.Take(), Log{});
}

// Adding or deleting a package stops playback and reloads the play queue: while Play waits for playback to
// start the texts wait as they do while editing, and the player's own processing command (posted when the
// controller is ready again, or posted before the wait began) changes nothing until then.
TEST_F(ControllerEvents, QueuedPackageTextsWaitWhilePlayWaitsToStart)
{
    const char16_t* path = u"C:\\downloads\\a.aacx";
    const std::string process = "WM_COMMAND " + std::to_string(ID_PROCESS_DEVICE_QUEUE);
    // Position 2 serves as a marker: the checks below find it unchanged during the wait and after
    // playback has started, so the queued texts haven't disturbed the play queue.
    ASSERT_EQ(controller_->SetCurrentTrack(1, 2, 0), 1);
    controller_->Play();
    ASSERT_EQ(controller_->Ready(), 0);
    player_.log.Take();
    playlist_.log.Take();
    Fire(32, &path);
    MSG message;
    // Looks for a posted command without removing or dispatching it, so the wait for playback
    // isn't moved on by the check itself.
    EXPECT_FALSE(PeekMessageA(&message, player_.Handle(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    controller_->ProcessQueuedEvents();
    EXPECT_EQ(playlist_.log.Take(), Log{});
    EXPECT_EQ(controller_->GetPlayPosition(), 2);
    ASSERT_TRUE(RunUntilPlaying());
    EXPECT_EQ(controller_->GetPlayPosition(), 2);
    // The player is told once that the controller is ready, and the controller posts no processing
    // command of its own, so the texts are still queued for the steps below.
    EXPECT_EQ(player_.readyCalls, 1);
    const Log log = player_.log.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), process), 0);
    // The wait is over, but an editing operation runs now: the texts wait for its end.
    playlist_.log.Take();
    controller_->SetEditingBusy(1);
    controller_->ProcessQueuedEvents();
    EXPECT_EQ(playlist_.log.Take(), Log{});
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kPlaying);
    // Both are over: the texts are processed with one refresh, and the playback stops for it.
    controller_->SetEditingBusy(0);
    controller_->ProcessQueuedEvents();
    const Log refresh = playlist_.log.Take();
    EXPECT_EQ(std::count(refresh.begin(), refresh.end(), "EnableButtons(-1)"), 1);
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
}

TEST_F(ControllerEvents, EventsAfterThePlayerWindowIsGoneAreDropped)
{
    // The player double still exists, so a late call or posted message would show up in its log.
    // The two events cover both routes: the error is a direct call, the track change a posted
    // command that needs the pump.
    controller_->PlayerWindowGone();
    FireError(2);
    EventTrackChangedRecord record{2, 0};
    Fire(kEventTrackChanged, &record);
    Pump();
    EXPECT_EQ(player_.log.Take(), Log{});
}

}  // namespace
}  // namespace controller_test
