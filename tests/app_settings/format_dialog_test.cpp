// The card format dialog, opened from the settings dialog, over a FAT16 card image in a simulated reader
// and the real card plug-in: both questions, the formatting, the texts and buttons of each result; the
// card judged by fsck.fat and the card-list harness.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/windows/settings/format_dialog.h"
#include "app/windows/settings/setting_dialog.h"
#include "platform/files/files.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/shell/shell.h"
#include "tests/app_settings/settings_fixture.h"
#include "tests/support/outside_tool.h"

namespace settings_test {
namespace {

// Runs the format dialog inside the modal loop of the settings dialog and checks both what it
// displayed and what became of the card image. Format() installs an idle handler that plays the
// user in both dialogs, copies what the format dialog shows into a FormatView and returns once the
// settings dialog has ended. The player has to be started before Format(), because the settings
// dialog is built over it. Message boxes pile up until BoxTexts() or Boxes() takes them, so an
// expectation on them covers everything since the last taking.
bool HaveCardTools()
{
    // mdir stands for the whole mtools set here: its other commands, such as mmd, are used without
    // being looked for.
    for (const char* tool : {"mkfs.fat", "mdir", "fsck.fat"})
        if (!test_support::HaveTool(tool))
            return false;
    return true;
}

// What the format dialog showed at its end.
struct FormatView {
    // Set on the first idle turn of the format dialog. Format() also reads it to know that the
    // next such turn shows a result.
    bool opened = false;
    std::string openingCaption;
    std::string question;
    // Stays empty when the dialog closes without showing a result, as it does after No.
    std::string caption;
    // Kept in the order of the id list in Format(), so that a test can compare it with a literal
    // vector.
    std::vector<int> shown;  // ids of the visible texts and buttons
    std::string doneText, failedText;
    // The control focused right after Yes was handled, or 0 when Yes was not pressed.
    int focus = 0;
};

class FormatDialogTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // Asked before the base SetUp(): the skip returns at once, so the test body does not run.
        if (!HaveCardTools())
            GTEST_SKIP() << "mkfs.fat, mtools and fsck.fat make and judge the card";
        SettingsTest::SetUp();
    }

    static std::string WindowText(HWND window)
    {
        // Zeroed, so a window that cannot be read gives an empty string; a text longer than 511
        // bytes is cut.
        char text[512] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

    // Opens the settings, presses Format, answers the second question with `second` (0: No in the
    // first one) and reads the format dialog before its OK ends it. `beforeYes` runs just before Yes.
    FormatView Format(int second, const std::function<void()>& beforeYes = {})
    {
        FormatView view;
        CSettingDlg settings(player_.get());
        settings.m_controller = &Controller();
        // Counts the idle turns of the settings dialog alone: turn 0 presses Format, the following
        // one cancels.
        int stage = 0;
        // One handler serves both dialogs. The format dialog runs while the kFormat message is
        // still being handled, so the handler is entered again before its first call has returned;
        // stage is therefore raised before that message is sent.
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            // The Yes button tells the two dialogs apart.
            const bool formatDialog = GetDlgItem(dialog, CFormatDlg::kYes) != nullptr;
            if (!formatDialog) {
                // When the format dialog does not open, the next settings turn cancels all the
                // same, so DoModal() ends and view.opened stays false.
                if (stage++ == 0)
                    SendMessageA(dialog, WM_COMMAND, CSettingDlg::kFormat, 0);
                else
                    EndDialog(dialog, IDCANCEL);
                return;
            }
            if (!view.opened) {
                view.opened = true;
                view.openingCaption = WindowText(dialog);
                view.question = WindowText(GetDlgItem(dialog, CFormatDlg::kQuestionText));
                if (second == 0) {
                    SendMessageA(dialog, WM_COMMAND, CFormatDlg::kNo, 0);
                    return;
                }
                // Queued before Yes is pressed, since the second question is asked while that
                // command is being handled.
                platform::shell::test::QueueMessageBoxAnswer(second);
                // Runs when the dialog has already accepted the card, so a change made here meets
                // the formatting itself and not the check at opening.
                if (beforeYes)
                    beforeYes();
                SendMessageA(dialog, WM_COMMAND, CFormatDlg::kYes, 0);
                view.focus = GetDlgCtrlID(GetFocus());
                return;
            }
            view.caption = WindowText(dialog);
            for (int id : {CFormatDlg::kQuestionText, CFormatDlg::kWorkingText, CFormatDlg::kDoneText,
                           CFormatDlg::kFailedText, CFormatDlg::kYes, CFormatDlg::kNo, CFormatDlg::kOk})
                if (IsWindowVisible(GetDlgItem(dialog, id)))
                    view.shown.push_back(id);
            view.doneText = WindowText(GetDlgItem(dialog, CFormatDlg::kDoneText));
            view.failedText = WindowText(GetDlgItem(dialog, CFormatDlg::kFailedText));
            SendMessageA(dialog, WM_COMMAND, CFormatDlg::kOk, 0);
        });
        settings.DoModal();
        // The handler holds references to locals of this call and must be gone before they are.
        platform::dialogs::SetModalIdleHandler(nullptr);
        return view;
    }

    std::vector<std::string> CardList() const
    {
        const char* bin = std::getenv("ORVELLA_BIN_DIR");
        const std::string tool = bin != nullptr ? std::string(bin) + "/../bench/card-list" : "";
        if (tool.empty() || access(tool.c_str(), X_OK) != 0)
            return {};  // sanitizer trees leave the benchmarks' harnesses out
        // The lock file is put in the test's own temporary folder.
        const fat_test::ToolResult listed =
            fat_test::RunTool({"env", "ORVELLA_CARD_LOCK=" + temp_.File("card-list.lock"), tool, image_->Path()});
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
        std::vector<std::string> lines;
        size_t from = 0;
        // A line counts when its newline is there: "a\nb" gives just "a".
        for (size_t end = listed.output.find('\n'); end != std::string::npos; end = listed.output.find('\n', from)) {
            lines.push_back(listed.output.substr(from, end - from));
            from = end + 1;
        }
        return lines;
    }
    // The card as the outside tools see it after a formatting: the card's own layout, a sound file
    // system without track files, and a catalogue without tracks for the card-list harness.
    void ExpectEmptyAndSound()
    {
        // A failed ASSERT leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(image_->FollowPartitionTable()) << "the card's own layout has a partition table";
        const fat_test::ToolResult fsck = image_->Fsck();
        EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
        const std::vector<std::string> tree = image_->Tree();
        EXPECT_NE(std::find(tree.begin(), tree.end(), "::/SD_AUDIO/SD_AUDIO.PLM"), tree.end());
        for (const std::string& entry : tree)
            EXPECT_EQ(entry.find(".AOB"), std::string::npos) << entry;
        const std::vector<std::string> listed = CardList();
        // An empty list also means that the harness is not there, so the catalogue is then left
        // unchecked.
        if (!listed.empty()) {
            // rfind with position 0 matches at the start alone, which makes it a test for a
            // prefix.
            EXPECT_EQ(listed.front().rfind("playlist\t0\t", 0), 0u) << listed.front();
            for (const std::string& line : listed)
                EXPECT_NE(line.rfind("track", 0), 0u) << "the card holds no track after formatting: " << line;
        }
    }
    // The framework's box is captioned with the program's name: the texts alone.
    static std::vector<std::string> BoxTexts()
    {
        // Taking empties the record, so a second call returns just the boxes asked since.
        std::vector<std::string> out;
        for (const auto& box : platform::shell::test::TakeAskedBoxes())
            out.push_back(box.text);
        return out;
    }
    std::string Caption(UINT head, const char* letter, UINT tail) { return Text(head) + letter + Text(tail); }
};

TEST_F(FormatDialogTest, TwoYesesFormatTheCardAndLeaveItEmptyAndSound)
{
    image_ = std::make_unique<fat_test::CardImage>(16, 16 * 1024, "CARD");
    image_->Mtools("mmd", {"::/SD_AUDIO"});
    image_->PutFile("/SD_AUDIO/AOB001.AOB", std::string(4096, 'a'));
    // Shows that the track file really was on the card, so that its absence later is the work of
    // the formatting.
    ASSERT_EQ(image_->GetFile("/SD_AUDIO/AOB001.AOB").size(), 4096u);
    const std::vector<std::string> before = image_->Tree();
    ASSERT_NE(std::find(before.begin(), before.end(), "::/SD_AUDIO/AOB001.AOB"), before.end());
    ASSERT_FALSE(image_->FollowPartitionTable()) << "mkfs.fat leaves the card without a partition table";
    // The image is made before this call, so the player starts over the card with the track file.
    StartPlayer(true);
    // mkfs.fat's layout is foreign to the card: the first formatting gives the card its own layout and
    // says it is done.
    FormatView first = Format(IDOK);
    ASSERT_TRUE(first.opened);
    // "Ｇ" between the two texts.
    EXPECT_EQ(first.openingCaption, Caption(58751, "\x82\x66", 58752));
    EXPECT_EQ(first.question, Text(58753));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(58910)}));
    EXPECT_EQ(first.caption, Text(58759));
    EXPECT_EQ(first.doneText, Text(58760));
    EXPECT_EQ(first.shown, (std::vector<int>{CFormatDlg::kDoneText, CFormatDlg::kOk}));
    EXPECT_EQ(first.focus, CFormatDlg::kOk);
    ExpectEmptyAndSound();

    // The card formats as well a second time.
    FormatView second = Format(IDOK);
    EXPECT_EQ(second.caption, Text(58759));
    EXPECT_EQ(second.doneText, Text(58760));
    EXPECT_EQ(second.shown, (std::vector<int>{CFormatDlg::kDoneText, CFormatDlg::kOk}));
    ExpectEmptyAndSound();
}

TEST_F(FormatDialogTest, NoOrCancelLeavesTheCardByteForByte)
{
    StartPlayer(true);
    const std::string before = fat_test::ReadWholeFile(image_->Path());
    // 0 says No to the first question; IDCANCEL says Yes to it and cancels the second. That is why
    // the two rounds together leave a single box.
    for (int answer : {0, IDCANCEL}) {
        const FormatView view = Format(answer);
        EXPECT_TRUE(view.opened);
        EXPECT_TRUE(view.caption.empty()) << "the dialog closed at once";
        EXPECT_EQ(fat_test::ReadWholeFile(image_->Path()), before) << answer;
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(58910)}));
}

TEST_F(FormatDialogTest, ACardDriveHeldElsewhereCannotBeFormatted)
{
    StartPlayer(true);
    const std::string before = fat_test::ReadWholeFile(image_->Path());
    HANDLE held = INVALID_HANDLE_VALUE;
    const FormatView view = Format(IDOK, [&] {
        // An open file on the card's drive is what keeps the formatting from having the drive to
        // itself.
        held = CreateFileA("G:\\HELD.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // Inside the lambda a failed ASSERT returns from the lambda alone, hence the check of the
        // handle below.
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    });
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    EXPECT_EQ(view.caption, Text(58754));
    EXPECT_EQ(view.failedText, Text(58893));
    EXPECT_EQ(view.shown, (std::vector<int>{CFormatDlg::kFailedText, CFormatDlg::kOk}));
    const fat_test::ToolResult fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

TEST_F(FormatDialogTest, ACardGoneBeforeTheFormattingFails)
{
    StartPlayer(true);
    // The drive is there when the dialog opens and gone when Yes is pressed. The caption matches
    // that of the held drive, but the failure text differs.
    const FormatView view = Format(IDOK, [] { scsi::DetachDisk(kCardLetter); });
    EXPECT_EQ(view.caption, Text(58754));
    EXPECT_EQ(view.failedText, Text(58756));
    EXPECT_EQ(view.shown, (std::vector<int>{CFormatDlg::kFailedText, CFormatDlg::kOk}));
}

TEST_F(FormatDialogTest, WithoutACardDriveTheDialogDoesNotOpen)
{
    StartPlayer(false);
    FormatView view = Format(IDOK);
    EXPECT_FALSE(view.opened);
    // Boxes() gives each text and caption joined by "|". The refusal comes as a message box,
    // before there is a format dialog.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(50043) + "|" + Text(58754)}));
}

TEST_F(FormatDialogTest, AProtectedCardIsNotOffered)
{
    StartPlayer(true);
    // The card has to be usable first, so that the later refusal comes from the protection and not
    // from a card that was never ready.
    ASSERT_EQ(Controller().PrepareCardFolder(), CLibraryController::kCardFolderReady);
    // The protection shows at the next state check.
    scsi::DetachDisk(kCardLetter);
    image_->MapAs(kCardLetter, true);
    // Drops the boxes asked so far, leaving those of Format() for the comparison below.
    Boxes();
    const FormatView view = Format(IDOK);
    EXPECT_FALSE(view.opened);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(50041) + "|" + Text(58754)}));
}

TEST(FullWidthDriveLetter, FollowsTheLetter)
{
    const struct {
        char letter;
        // The second byte is 0x60 plus the letter's distance from A: D gives 0x60 + 3 = 0x63 and Z
        // gives 0x60 + 25 = 0x79.
        const char* shown;
    } cases[] = {{'A', "\x82\x60"}, {'D', "\x82\x63"}, {'E', "\x82\x64"}, {'Z', "\x82\x79"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(static_cast<const char*>(CFormatDlg::FullWidthDriveLetter(c.letter))), c.shown) << c.letter;
}

}  // namespace
}  // namespace settings_test
