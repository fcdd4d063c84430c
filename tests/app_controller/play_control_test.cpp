// Play control over the library of three tracks: the controller's state and the calls it makes on the
// player and playlist windows, with the core and the stream processor playing on the simulated device.
#include "tests/app_controller/controller_fixture.h"

#include "app/controller/controller_messages.h"
#include "tests/app_controller/string_library.h"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;

TEST_F(ControllerTest, OpensTheLibraryAtThePcWithTheFirstEntryStopped)
{
    // With no CD drive the open result names the missing CD, yet the library is usable: the PC is
    // the location and the one available source.
    EXPECT_EQ(controller_->LibraryOpenResult(), CLibraryModel::kNoAudioCd);
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_EQ(controller_->AvailabilityFlags(), CLibraryController::kPcAvailable);
    EXPECT_EQ(controller_->Model().Queue().EntryCount(), 3);
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
    EXPECT_EQ(controller_->Ready(), 1);
    EXPECT_EQ(controller_->WaveDevicePresent(), 1);
    EXPECT_EQ(controller_->RepeatMode(), 0);
}

TEST_F(ControllerTest, PlayWaitsForTheFirstPositionWithInputOffThenPlaysTheTrack)
{
    // Entries count from 1. The log is emptied right after, so that what Play causes is all it
    // holds later.
    ASSERT_EQ(controller_->SetCurrentTrack(1, 1, 0), 1);
    player_.log.Take();
    controller_->Play();
    EXPECT_EQ(controller_->Ready(), 0);
    EXPECT_FALSE(InputEnabled());
    // The set must hold exactly these two events: a first position or an error ends the wait, and
    // any further event bit would fail the comparison.
    EXPECT_EQ(controller_->AwaitedEvents(), std::bitset<64>((1u << kEventPosition) | (1u << kEventError)));
    // Nothing is played inside the call: the command waits in the command window's queue.
    EXPECT_FALSE(AnyPlaying());
    // A key pressed while waiting is dropped when playback starts.
    PostMessageA(player_.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    // The click goes to the other window, because the wait must clear the input of both the player
    // and the playlist.
    PostMessageA(playlist_.Handle(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(player_.readyCalls, 0);
    ASSERT_TRUE(RunUntilPlaying());
    EXPECT_TRUE(InputEnabled());
    // The player hears that the wait is over (it holds a media-folder reload meanwhile).
    EXPECT_EQ(player_.readyCalls, 1);
    MSG message;
    // PM_NOREMOVE only looks. The ranges cover all key and all mouse messages, so a queue that
    // kept any of them fails here.
    EXPECT_FALSE(PeekMessageA(&message, player_.Handle(), WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_FALSE(PeekMessageA(&message, playlist_.Handle(), WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    const Log log = player_.log.Take();
    const Log started{"SetScrollMode(1, 1)", "ShowTrackNumber(1)", "SetPlayButtons(2, 1)"};
    // This has to be an ASSERT: the next line forms log.begin() + 3, which is not valid for a
    // shorter log. Only the first three calls are compared, since more may follow once playback
    // runs.
    ASSERT_GE(log.size(), started.size());
    EXPECT_EQ(Log(log.begin(), log.begin() + 3), started);
    EXPECT_TRUE(AnyPlaying());
    // The device played the track's sound.
    ASSERT_TRUE(RunUntil([&] { return controller_->Position() >= 500; }));
    // A moving position alone would not prove sound, so the bytes that reached the simulated
    // device are looked at too.
    EXPECT_FALSE(platform::wave::test::TakePlayedBytes().empty());
}

TEST_F(ControllerTest, WithoutAWaveDevicePlayDoesNothing)
{
    // The controller is destroyed before the wave device is replaced and built anew afterwards, so
    // that the new one meets a system with no device from its start.
    controller_.reset();
    platform::wave::SimulatedWaveOutOptions none;
    none.devices = 0;
    platform::wave::UseSimulatedWaveOut(none);
    controller_ = std::make_unique<CLibraryController>(&player_);
    EXPECT_EQ(controller_->WaveDevicePresent(), 0);
    controller_->Play();
    // Play must return without beginning a wait. With no device no position would come to end it,
    // and input would stay off until the time limit.
    EXPECT_EQ(controller_->Ready(), 1);
    EXPECT_TRUE(InputEnabled());
}

TEST_F(ControllerTest, PauseIsRefusedInTheLastSecondOfATrack)
{
    struct Case {
        int beforeEnd;
        int state;
    };
    // The two rows sit on either side of the limit. With exactly 1000 ms left Pause is refused and
    // the state stays playing; with 1001 ms left it pauses.
    const Case table[] = {{1000, CLibraryController::kPlaying}, {1001, CLibraryController::kPaused}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.beforeEnd);
        controller_->SetCurrentTrack(1, 1, 0);
        controller_->Play();
        ASSERT_TRUE(RunUntilPlaying());
        FirePosition(TrackLength() - c.beforeEnd);
        EXPECT_EQ(controller_->Position(), TrackLength() - c.beforeEnd);
        // Emptied after the position was fired, since that updates the display, so that the log
        // holds the calls of Pause alone.
        player_.log.Take();
        controller_->Pause();
        EXPECT_EQ(controller_->PlayStateValue(), c.state);
        const Log paused{"SetPlayButtons(3, 1)", "SetScrollMode(1, 0)"};
        // A refused Pause must make no call on the player at all, not even one that shows the
        // buttons again.
        EXPECT_EQ(player_.log.Take(), c.state == CLibraryController::kPaused ? paused : Log{});
        controller_->StopNow();
        Pump();
    }
}

TEST_F(ControllerTest, AFirstPositionOfZeroMovesNoDisplayButUpdatesThePauseButton)
{
    controller_->Play();
    ASSERT_TRUE(RunUntilPlaying());
    // Leaves 500 ms, inside the last second, so the pause button is off before the zero position
    // arrives.
    FirePosition(TrackLength() - 500);
    EXPECT_FALSE(player_.IsPauseEnabled());
    player_.log.Take();
    // Zero enables Pause again but is not taken as the new position: Position() still gives the
    // value fired before, 500 ms short of the end.
    FirePosition(0);
    EXPECT_EQ(player_.log.Take(), Log{"EnablePause(1)"});
    EXPECT_EQ(controller_->Position(), TrackLength() - 500);
}

// One step asked while an entry plays. Entries count from 1; a result of 1 means that an entry
// starts to play, 0 that there was none to step to and playback goes on.
struct StepCase {
    const char* name;
    int entry;
    int repeatMode;
    int position;  // ms into the entry when the step is asked
    bool previous;
    int result;
    int entryAfter;
};

TEST_F(ControllerTest, NextAndPreviousWhilePlaying)
{
    // The limit for going back is 1000 ms. From entry 2, 999 ms leads to entry 1 while 1000 ms
    // starts entry 2 again. At either end of the list the step gives 0 in mode 0 and wraps in mode
    // 2: entry 1 goes to 3, entry 3 to 1.
    const StepCase table[] = {
        {"previous at 999 ms goes back", 2, 0, 999, true, 1, 1},
        {"previous at 1000 ms restarts", 2, 0, 1000, true, 1, 2},
        {"previous at the first entry stays", 1, 0, 500, true, 0, 1},
        {"previous at the first entry wraps in repeat all", 1, 2, 500, true, 1, 3},
        {"next moves on", 2, 0, 500, false, 1, 3},
        {"next at the last entry stays", 3, 0, 500, false, 0, 3},
        {"next at the last entry wraps in repeat all", 3, 2, 500, false, 1, 1},
    };
    for (const StepCase& c : table) {
        SCOPED_TRACE(c.name);
        controller_->SetRepeatMode(c.repeatMode);
        ASSERT_EQ(controller_->SetCurrentTrack(1, c.entry, 0), 1);
        controller_->Play();
        ASSERT_TRUE(RunUntilPlaying());
        FirePosition(c.position);
        // Both logs are emptied after the position was fired, so that they hold only the calls of
        // the step.
        player_.log.Take();
        playlist_.log.Take();
        EXPECT_EQ(c.previous ? controller_->PreviousTrack() : controller_->NextTrack(), c.result);
        EXPECT_EQ(controller_->GetCurrentTrackNumber(), c.entryAfter);
        const Log log = player_.log.Take();
        if (c.result == 0) {
            // Only the number and the position are shown again; playback goes on.
            EXPECT_EQ(log, (Log{"ShowTrackNumber(" + std::to_string(c.entry) + ")", "ShowPlayTime(" + std::to_string(c.position) + ", 0)",
                                "ShowPosition(" + std::to_string(c.position) + ", 0)"}));
            EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kPlaying);
        } else {
            // Another entry (or the same from its start) plays, through the player's play action.
            EXPECT_NE(std::find(log.begin(), log.end(), "PlayCurrent()"), log.end());
            // The old selection in the playlist window has to be cleared before any other call on
            // that window.
            EXPECT_EQ(playlist_.log.Take().front(), "DeselectAllTracks()");
            EXPECT_EQ(controller_->Ready(), 0);
            // The step began a new wait, so the new playback must have started before the stop
            // below ends the case.
            ASSERT_TRUE(RunUntilPlaying());
        }
        controller_->StopNow();
        Pump();
    }
}

TEST_F(ControllerTest, RepeatModeStepsRound)
{
    const int expected[] = {1, 2, 3, 0, 1};
    for (int mode : expected) {
        // -1 asks for the next mode rather than naming one. From 0 the five calls give 1, 2, 3, 0,
        // 1, so the last two show the step round from 3 and onward again.
        controller_->SetRepeatMode(-1);
        EXPECT_EQ(controller_->RepeatMode(), mode);
        int32_t playMode = -1;
        controller_->Model().GetCurrentPlaylist()->GetPlayMode(&playMode);
        // The mode is also handed to the current playlist, in the playlist's own numbering, so the
        // two must change together.
        EXPECT_EQ(playMode, PlayModeOfRepeatMode(mode)) << "repeat mode " << mode;
    }
    EXPECT_EQ(player_.log.Take(), (Log{"ShowRepeatMode(1)", "ShowRepeatMode(2)", "ShowRepeatMode(3)", "ShowRepeatMode(0)", "ShowRepeatMode(1)"}));
}

TEST_F(ControllerTest, PlayFromStartsWhereThePositionAndLengthAllow)
{
    struct Case {
        int position, length, start;
    };
    // The rows agree with this rule: a length up to 2000 starts at 0, and a longer one starts at
    // the position asked, held to 1000 before the end. So 9500 of 9000 becomes 8000, 3000 of 9000
    // stays 3000, and 100 of 2000 becomes 0.
    const Case table[] = {{5000, 2000, 0}, {9000, 9000, 8000}, {3000, 9000, 3000}, {9500, 9000, 8000}, {0, 2001, 0}, {100, 2000, 0}};
    for (const Case& c : table) {
        controller_->CommandWindow().PostPlayFrom(controller_->Model().GetCurrentPlaylist(), c.position, c.length);
        EXPECT_EQ(controller_->CommandWindow().StartPosition(), c.start) << c.position << " of " << c.length;
        MSG message;
        // Takes the posted commands off the queue without dispatching them. StartPosition() is set
        // by the post itself, so nothing has to play, and no command is left over for the next
        // row.
        while (PeekMessageA(&message, controller_->CommandWindow().m_hWnd, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST_F(ControllerTest, ASeekWhilePausedHoldsThePositionAndPlayStartsThere)
{
    controller_->Play();
    ASSERT_TRUE(RunUntilPlaying());
    FirePosition(300);
    controller_->Pause();
    Pump();
    player_.log.Take();
    // A seek while paused starts no playback. It stops, keeps 1500 as the held position and shows
    // it, and the next Play takes its start from there.
    controller_->Seek(1500, TrackLength());
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
    EXPECT_EQ(controller_->Held(), 1);
    EXPECT_EQ(controller_->HoldPosition(), 1500);
    // SetPlayButtons(3, 1) is the same call that Pause makes, so the buttons still show a pause
    // although the state is now stopped.
    EXPECT_EQ(player_.log.Take(), (Log{"ShowTrackNumber(1)", "ShowPlayTime(1500, 0)", "ShowPosition(1500, 0)", "SetPlayButtons(3, 1)"}));
    controller_->Play();
    EXPECT_EQ(controller_->CommandWindow().StartPosition(), 1500);
    ASSERT_TRUE(RunUntilPlaying());
    // The held position is used once: it is released when playback starts, or a later Play would
    // go back to it.
    EXPECT_EQ(controller_->Held(), 0);
    // The engine reports positions from the sought place on.
    ASSERT_TRUE(RunUntil([&] { return controller_->Position() > 1500; }, 2000));
    // The upper bound shows that the position moved on from 1500 rather than jumping further into
    // the track.
    EXPECT_LT(controller_->Position(), 2000);
}

TEST_F(ControllerTest, AStopShowsTheWaitCursorFor80MsAfterTheStop)
{
    controller_->Play();
    ASSERT_TRUE(RunUntilPlaying());
    // The records are cleared after playback began, so that a wait cursor shown for the start is
    // not counted as the stop's.
    busyAt_.clear();
    stoppedBeforeBusy_.clear();
    controller_->Stop();
    // The state changes inside Stop, but the wait cursor comes only when the messages are pumped,
    // hence the empty record here and the single entry after Pump.
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
    EXPECT_TRUE(busyAt_.empty());
    const uint64_t before = platform::clock::NowMs();
    Pump();
    ASSERT_EQ(busyAt_.size(), 1u);
    EXPECT_EQ(stoppedBeforeBusy_, std::vector<bool>{true});
    // The clock is simulated, so the 80 ms can be compared exactly; they pass while Pump runs.
    EXPECT_EQ(platform::clock::NowMs(), before + 80);
}

TEST_F(ControllerTest, ARefusedPlayFromEndsTheWait)
{
    // With nothing paused a seek posts a play command and waits. The queue is not pumped, so the
    // refusal handed in below is the only answer the controller gets.
    controller_->Seek(1000, TrackLength());
    EXPECT_EQ(controller_->Ready(), 0);
    player_.log.Take();
    controller_->OnPlayerCommandFailed(CPlayerCommandWnd::kPlayFromFailed);
    EXPECT_EQ(controller_->Ready(), 1);
    EXPECT_EQ(player_.readyCalls, 1);
    EXPECT_TRUE(InputEnabled());
    // The awaited events must be cleared along with the wait, or a late event could be taken for
    // the answer to a command that has already failed.
    EXPECT_EQ(controller_->AwaitedEvents().none(), true);
    const Log log = player_.log.Take();
    EXPECT_EQ(log.back(), "ShowEngineMessage(-1)");
}

TEST_F(ControllerTest, AnEngineThatNeverAnswersEndsTheWaitAfterItsLimit)
{
    controller_->Play();
    // The play command is lost: the engine never hears it and never answers.
    MSG message;
    // Only WM_COMMAND is removed, so that any other kind of message in this window's queue stays
    // and the limit can still take effect.
    while (PeekMessageA(&message, controller_->CommandWindow().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    // Stops 20 ms short of the limit, where the wait must still hold and input stay off. The 20 ms
    // added below reach the limit exactly and end it.
    platform::test::AdvanceClock(CLibraryController::kPlaybackWaitLimitMs - 20);
    Pump();
    EXPECT_EQ(controller_->Ready(), 0);
    EXPECT_FALSE(InputEnabled());
    player_.log.Take();
    EXPECT_EQ(player_.readyCalls, 0);
    platform::test::AdvanceClock(20);
    Pump();
    EXPECT_EQ(controller_->Ready(), 1);
    EXPECT_EQ(player_.readyCalls, 1);
    EXPECT_TRUE(InputEnabled());
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
    const Log log = player_.log.Take();
    EXPECT_EQ(log.back(), "ShowEngineMessage(-1)");
}

TEST_F(ControllerTest, TheEndOfTheListStopsAndAsksThePlayerForTheFirstEntry)
{
    // Modes 0 and 3 both end at the last entry of the list. Mode 2 is left out because it wraps to
    // the first entry instead of stopping.
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        controller_->SetRepeatMode(mode);
        ASSERT_EQ(controller_->SetCurrentTrack(1, 3, 0), 1);
        controller_->Play();
        ASSERT_TRUE(RunUntilPlaying());
        player_.log.Take();
        ASSERT_TRUE(RunUntil([&] {
            // Lines() is read instead of Take() because the condition is tried again and again,
            // and the log has to keep its lines between the tries.
            const Log& lines = player_.log.Lines();
            return std::find(lines.begin(), lines.end(), "WM_COMMAND " + std::to_string(ID_PLAY_NEXT_AFTER_END)) != lines.end();
        }));
        // The controller stops and posts a command; it does not start the first entry itself. What
        // happens next is left to the player window.
        EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
        controller_->SetRepeatMode(0);
    }
}

}  // namespace
}  // namespace controller_test
