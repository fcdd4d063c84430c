// The progress window of a run: the commands its owner hears in each mode, the completion box, a cancel
// request, the percent notices, the estimate of the time left and how often it shows, the cancel
// button's end at 950 thousandths, the keys it ignores, and its skinned frame.
#include <memory>

#include "app/controller/controller_messages.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "tests/app_transfer/transfer_fixture.h"

namespace {

using namespace transfer_test;
namespace boxes = platform::shell::test;

// Holds the progress window while the base fixture holds its owner. No conversion runs behind
// them: a test opens the pair with Open and plays the run by sending the notices itself.
class ProgressTest : public TransferTest {
protected:
    // A progress window of `mode` over an owner for a run of `count` items of `itemMs` each.
    CTransferProgressDlg& Open(int mode, int count, int itemMs = 60000)
    {
        // Both windows are replaced here, so a reference returned by an earlier Open is no longer
        // valid after this call.
        OwnerDlg& owner = MakeOwner(1);
        progress_ = std::make_unique<CTransferProgressDlg>(&owner);
        progress_->SetMode(&owner, mode);
        progress_->m_totalCount = count;
        progress_->m_doneCount = 0;
        // The cast widens before the multiplication, so a long run is not computed in int; three
        // items of 60000 ms give 180000.
        progress_->m_totalSize = static_cast<int64_t>(count) * itemMs;
        progress_->m_currentItemSize = itemMs;
        EXPECT_TRUE(progress_->CreateProgress());
        Pump();
        return *progress_;
    }
    // SendMessage returns only when the notice has been handled, a completion box included; Pump
    // then delivers whatever was posted meanwhile.
    void Notice(UINT message, int value)
    {
        progress_->SendMessage(message, 0, value);
        Pump();
    }
    // The window goes before the base class deletes the owner, because it was handed the owner's
    // address.
    void TearDown() override
    {
        progress_.reset();
        TransferTest::TearDown();
    }
    std::unique_ptr<CTransferProgressDlg> progress_;
};

// Opening the window sends 138 once. After that each item adds three commands: 138, 1180 and
// another 138, with 139 in place of the last 138 when the third item ends the run.
TEST_F(ProgressTest, ARunOfThreeItemsDrivesTheOwnerRowByRowAndEndsWithTheCompletionBox)
{
    CTransferProgressDlg& p = Open(4, 3);
    EXPECT_EQ(owner_->commands, (std::vector<UINT>{138}));
    EXPECT_EQ(p.TextOf(CTransferProgressDlg::kItemCountText), "  0/  3");
    EXPECT_EQ(p.TextOf(CTransferProgressDlg::kRemainingText), Text(58804));
    owner_->commands.clear();
    for (int item = 1; item <= 3; ++item) {
        Notice(UM_PROGRESS_STEP, 500);
        // The completion box comes up inside the next notice, so its answer must be queued before
        // that notice is sent.
        if (item == 3)
            boxes::QueueMessageBoxAnswer(IDOK);
        Notice(UM_PROGRESS_NEXT_ITEM, 0);
        if (item < 3) {
            // The total bar counts finished items and the item bar starts over. The last item is
            // left out because the end of the run sets the counters back to 0, as checked after
            // the loop.
            EXPECT_EQ(p.TotalBarPos(), item);
            EXPECT_EQ(p.ItemBarPos(), 0);
            EXPECT_EQ(p.TextOf(CTransferProgressDlg::kItemNumberText), "      " + std::to_string(item + 1));
        }
    }
    EXPECT_EQ(owner_->commands, (std::vector<UINT>{138, 1180, 138, 138, 1180, 138, 138, 1180, 139}));
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Text(58849));
    EXPECT_EQ(asked[0].caption, Text(58850));
    EXPECT_EQ(asked[0].owner, p.m_hWnd);
    EXPECT_EQ(p.m_doneCount, 0);
    EXPECT_EQ(p.TotalBarPos(), 0);
    EXPECT_EQ(p.TextOf(CTransferProgressDlg::kRemainingText), std::string(transfer::RemainingText(0)));
}

TEST_F(ProgressTest, ACancelInItemTwoOfFiveCompletesWhenTheOwnerCutsTheRunAtTheDoneCount)
{
    CTransferProgressDlg& p = Open(4, 5);
    // Plays the owner's part in a cancel: lowering the total to the done count leaves no item to
    // run, so the window finishes at this notice instead of after five items.
    owner_->onCommand = [&](UINT command) {
        if (command == ID_TRANSFER_NEXT_ITEM && p.CancelRequested())
            p.m_totalCount = p.m_doneCount;
    };
    Notice(UM_PROGRESS_NEXT_ITEM, 0);
    Notice(UM_PROGRESS_STEP, 300);
    // A cancel is only a request. The owner is told and the button is disabled, but the run goes
    // on until the next item notice, and its box then shows text 58851 instead of 58849.
    p.SendMessage(WM_COMMAND, IDCANCEL, 0);
    Pump();
    EXPECT_EQ(owner_->commands.back(), ID_TRANSFER_CANCEL);
    EXPECT_FALSE(p.CancelEnabled());
    EXPECT_TRUE(p.IsWindowVisible()) << "the window stays until its owner ends the run";
    boxes::QueueMessageBoxAnswer(IDOK);
    Notice(UM_PROGRESS_NEXT_ITEM, 0);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Text(58851));
    EXPECT_EQ(owner_->commands.back(), ID_TRANSFER_FINISHED);
}

// The list is compared whole, so it also proves that opening in mode 8 sends nothing. WM_CLOSE
// counts as a cancel and does not destroy the window, which still takes the item notice
// afterwards.
TEST_F(ProgressTest, TheCardSendingModeSendsItsOwnCommandsAndNoRowStates)
{
    CTransferProgressDlg& p = Open(8, 1);
    p.SendMessage(WM_CLOSE);
    Pump();
    boxes::QueueMessageBoxAnswer(IDOK);
    Notice(UM_PROGRESS_NEXT_ITEM, 0);
    EXPECT_EQ(owner_->commands, (std::vector<UINT>{ID_CARD_SEND_CANCEL, ID_CARD_SEND_NEXT_ITEM, ID_CARD_SEND_FINISHED}));
    EXPECT_EQ(boxes::TakeAskedBoxes().size(), 1u);
}

// No answer is queued because no box may come up; the owner must still hear that the run has
// finished.
TEST_F(ProgressTest, TheRecordingModesLeaveTheCompletionBoxOutWhenQuiet)
{
    CTransferProgressDlg& p = Open(2, 1);
    p.m_quietCompletion = 1;
    Notice(UM_PROGRESS_NEXT_ITEM, 0);
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
    EXPECT_EQ(owner_->commands.back(), ID_TRANSFER_FINISHED);
}

TEST_F(ProgressTest, ProgressNoticesMoveTheItemBarByMode)
{
    // Modes 4 and 8 take a percent and multiply it by ten, so 37 gives 370. Modes 2 and 6 ignore
    // it and keep the opening range, 60 for an item of 60000 ms. Values are held within 0 to 1000:
    // 1500 and 250 percent both give 1000, and -5 gives 0.
    struct Case {
        int mode;
        UINT message;
        int value;
        int bar;
        int range;  // the item bar counts thousandths once a notice was taken
    } cases[] = {
        {4, UM_PROGRESS_PERCENT, 37, 370, 1000},  {8, UM_PROGRESS_PERCENT, 37, 370, 1000},
        {2, UM_PROGRESS_PERCENT, 37, 0, 60},      {6, UM_PROGRESS_PERCENT, 37, 0, 60},
        {2, UM_PROGRESS_STEP, 420, 420, 1000},    {6, UM_PROGRESS_STEP_ALT, 420, 420, 1000},
        {4, UM_PROGRESS_STEP, 1500, 1000, 1000},  {4, UM_PROGRESS_PERCENT, 250, 1000, 1000},
        {4, UM_PROGRESS_STEP, -5, 0, 1000},
    };
    for (const Case& c : cases) {
        CTransferProgressDlg& p = Open(c.mode, 2);
        Notice(c.message, c.value);
        EXPECT_EQ(p.ItemBarPos(), c.bar) << "mode " << c.mode << " value " << c.value;
        int low = 0, high = 0;
        p.ItemBarRange(low, high);
        EXPECT_EQ(high, c.range) << "mode " << c.mode << " value " << c.value;
        // A notice changes the range for good, so each case needs a new window. This one is
        // released before its owner's window is destroyed.
        progress_.reset();
        owner_->DestroyWindow();
    }
}

// The estimate is in hundredths of a millisecond, so one second is 100000. Half of 10000 done in
// 10 s leaves 10 s, or 1000000; during the first item a fifth is added, giving 1200000. The floor
// of 300000 is also the answer when nothing can be worked out.
TEST_F(ProgressTest, TheEstimateOfTheTimeLeft)
{
    struct Case {
        int64_t total, done, elapsedMs;
        bool firstItem;
        int64_t estimate;
    } cases[] = {
        // 1% done after 220 s: 99 times as long again, beyond 32 bits on the way.
        {100000, 1000, 220000, false, 2178000000},
        {10000, 5000, 10000, false, 1000000},
        {10000, 5000, 10000, true, 1200000},
        {1000, 900, 1000, false, 300000},  // at least 3 s
        {10000, 100, 5000, false, 300000},  // too little done to tell
        {1000, 2000, 5000, false, 300000},  // more done than planned
    };
    for (const Case& c : cases)
        EXPECT_EQ(transfer::EstimateRemaining(c.total, c.done, c.elapsedMs, c.firstItem), c.estimate)
            << c.total << " " << c.done << " " << c.elapsedMs;
    // RemainingText takes whole seconds: 21780 is 363 minutes and 00 seconds. The literal is split
    // before the digits because a hex escape would otherwise take them in as well.
    EXPECT_EQ(std::string(transfer::RemainingText(21780)),
              "    \x8E\x63\x82\xE8\x8E\x9E\x8A\xD4\x81\x46" "363\x95\xAA" "00\x95\x62");
}

// The notice at exactly 120 does not count, so 200, 300 and 400 are the three and the text first
// changes at 400. The 28.8 s worked out there is cut to 28.
TEST_F(ProgressTest, TheTimeLeftShowsOnEveryThirdNoticePastOneHundredTwentyThousandths)
{
    CTransferProgressDlg& p = Open(4, 2, 100000);
    struct Step {
        int progress;
        bool shows;
    } steps[] = {{50, false}, {100, false}, {120, false}, {200, false}, {300, false}, {400, true}};
    for (const Step& s : steps) {
        // The manual clock stands still otherwise; moving it before the notice makes 6 s pass by
        // the sixth one.
        platform::test::AdvanceClock(1000);
        const std::string before = p.TextOf(CTransferProgressDlg::kRemainingText);
        Notice(UM_PROGRESS_STEP, s.progress);
        EXPECT_EQ(p.TextOf(CTransferProgressDlg::kRemainingText) != before, s.shows) << s.progress;
    }
    // 400 thousandths of the first of two items after 6 s: four times as long again (24 s), and a fifth
    // more while the first item runs.
    EXPECT_EQ(p.TextOf(CTransferProgressDlg::kRemainingText), std::string(transfer::RemainingText(28)));
}

// Mode 2 loses its cancel at 950 thousandths while mode 4 keeps it at 990. Once cancelling is off,
// the close button's area answers as caption and no longer hovers.
TEST_F(ProgressTest, FromNineHundredFiftyTheRecordingCannotBeCancelledAndTheCloseButtonIsCaption)
{
    CTransferProgressDlg& p = Open(2, 2);
    const HWND w = p.m_hWnd;
    MoveTo(w, 310, 8);
    EXPECT_EQ(p.CloseState().hover, 1);
    MoveTo(w, 100, 8);
    Notice(UM_PROGRESS_STEP, 950);
    EXPECT_FALSE(p.CancelEnabled());
    RECT r;
    p.GetWindowRect(&r);
    EXPECT_EQ(p.FrameHitTest(CPoint(r.left + 310, r.top + 8)), static_cast<UINT>(HTCAPTION));
    // A hovering close button holds the mouse capture, so a disabled one must leave both the state
    // and the real capture empty.
    MoveTo(w, 310, 8);
    EXPECT_EQ(p.CloseState().hover, 0);
    EXPECT_EQ(p.CloseState().captured, 0);
    EXPECT_EQ(::GetCapture(), nullptr);
    // The check-out's run can be cancelled to the end.
    CTransferProgressDlg& q = Open(4, 2);
    // The second Open destroyed the window behind p, so only q may be used from here on.
    Notice(UM_PROGRESS_STEP, 990);
    EXPECT_TRUE(q.CancelEnabled());
}

TEST_F(ProgressTest, EnterAndEscapeNeitherCloseNorCancel)
{
    CTransferProgressDlg& p = Open(4, 2);
    // The window has to be active for the keys to reach it; otherwise the test would pass without
    // trying anything.
    p.SetActiveWindow();
    Pump();
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        platform::present::headless::Press(key);
        Pump();
    }
    EXPECT_EQ(owner_->commands, (std::vector<UINT>{138}));
    EXPECT_EQ(p.CancelRequested(), 0);
}

TEST_F(ProgressTest, TheFrameIsDrawnFromItsBitmapsAndItsCloseButtonAsksTheOwner)
{
    CTransferProgressDlg& p = Open(4, 2);
    const HWND w = p.m_hWnd;
    RECT r;
    p.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 322);
    EXPECT_EQ(r.bottom - r.top, 200);
    p.SetActiveWindow();
    Pump();
    // The close button covers x 304 to 321 and y 2 to 17, both ends included. The points one pixel
    // outside each edge answer as caption, even x 322, which is past the 322 pixel wide window.
    struct Case {
        int x, y;
        UINT hit;
    } hits[] = {{304, 2, HTCLOSE}, {321, 17, HTCLOSE}, {303, 2, HTCAPTION}, {322, 2, HTCAPTION},
                {304, 18, HTCAPTION}, {304, 1, HTCAPTION}, {100, 100, HTCAPTION}};
    for (const Case& c : hits)
        EXPECT_EQ(p.FrameHitTest(CPoint(r.left + c.x, r.top + c.y)), c.hit) << c.x << "," << c.y;

    Notice(UM_PROGRESS_STEP, 400);
    EXPECT_STREQ(p.CloseLook(), "BTN_CLOSE_U");
    // The button's bitmap is drawn at 304,2, so its pixel 9,8 appears at 313,10 in the window.
    EXPECT_EQ(WindowPixel(w, 304 + 9, 2 + 8), SkinPixel("BTN_CLOSE_U", 9, 8));
    EXPECT_EQ(WindowPixel(w, 5, 5), SkinPixel("01CHECKOUTBAR_U", 5, 5));
    // The base bitmap starts 20 pixels down, below the title bar, so its row 5 is the window's row
    // 25.
    EXPECT_EQ(WindowPixel(w, 5, 25), SkinPixel("01RIPPROG_BASE", 5, 5));
    MoveTo(w, 310, 8);
    EXPECT_STREQ(p.CloseLook(), "BTN_CLOSE_F");
    EXPECT_EQ(WindowPixel(w, 304 + 9, 2 + 8), SkinPixel("BTN_CLOSE_F", 9, 8));
    // Pressed, moved off and released: nothing.
    Press(w, 310, 8);
    EXPECT_STREQ(p.CloseLook(), "BTN_CLOSE_D");
    MoveTo(w, 250, 8);
    EXPECT_STREQ(p.CloseLook(), "BTN_CLOSE_U");
    Release(w, 250, 8);
    EXPECT_EQ(owner_->commands, (std::vector<UINT>{138}));
    // Moved back on before the release: the owner is asked to cancel.
    Press(w, 310, 8);
    // Only the place of the release decides: leaving and coming back keeps the press alive, and
    // the command goes out on release.
    MoveTo(w, 250, 8);
    MoveTo(w, 311, 9);
    EXPECT_STREQ(p.CloseLook(), "BTN_CLOSE_D");
    Release(w, 311, 9);
    EXPECT_EQ(owner_->commands, (std::vector<UINT>{138, ID_TRANSFER_CANCEL}));
    EXPECT_EQ(p.CancelRequested(), 1);
    // The click's capture ended at the release; the close button, still under the pointer, hovers again.
    EXPECT_EQ(::GetCapture(), w);
    EXPECT_STREQ(p.CloseLook(), "BTN_CLOSE_F");
    // Inactive: the grey look whatever the mouse does.
    owner_->SetActiveWindow();
    // Activating the owner makes the progress window inactive, which changes the title bar's
    // bitmap as well as the button's.
    Pump();
    MoveTo(w, 310, 8);
    EXPECT_STREQ(p.CloseLook(), "BTN_CLOSE_G");
    EXPECT_EQ(WindowPixel(w, 304 + 9, 2 + 8), SkinPixel("BTN_CLOSE_G", 9, 8));
    EXPECT_EQ(WindowPixel(w, 5, 5), SkinPixel("01CHECKOUTBAR_X", 5, 5));
}

}  // namespace
