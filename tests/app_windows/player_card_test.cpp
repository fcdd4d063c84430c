// The player's check-out button and card radio button over the real controller, core and card device
// plug-in, with a FAT16 card image made by mkfs.fat in a simulated reader: a card without an SD-Audio
// folder is prepared before it is used, a card that cannot be prepared or written is refused with the
// box that says why. mtools and fsck.fat look at the card from outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/library_controller.h"
#include "app/controller/mixer_volume.h"
#include "app/controller/player_command_window.h"
#include "event_manager_events.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/player_ids.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/registry/profile.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/timers/timers.h"
#include "platform/win32.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/aac_encode.h"
#include "tests/support/app_user_state.h"
#include "tests/support/clock_steps.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/outside_tool.h"
#include "tests/support/player_devices.h"
#include "tests/support/player_resources.h"
#include "tests/support/reported_file_system_volume.h"
#include "tests/support/temp_folder.h"

namespace player_card_test {
namespace {

using Lines = std::vector<std::string>;
constexpr char kCardLetter = 'J';

enum class Card { none, fresh, prepared, fat32 };
enum class Action { checkOut, cardRadio };

struct CardCase {
    const char* name;
    Card card;
    bool writeProtected;
    Action action;
    Lines shown;        // the boxes and dialogs, in order
    int location;       // the controller's location after
    bool sdAudioAfter;  // the card holds the SD-Audio files after
    bool focusMoved;    // a refusal of the card put the focus on the playlist name
};

void PrintTo(const CardCase& c, std::ostream* out) { *out << c.name; }

// The boxes the player shows and the tool dialogs it runs, one line each.
Lines& Shown()
{
    static Lines lines;
    return lines;
}

bool HaveCardTools()
{
    for (const char* tool : {"mkfs.fat", "mdir", "fsck.fat"})
        if (!test_support::HaveTool(tool))
            return false;
    return true;
}

class PlayerCardTest : public ::testing::TestWithParam<CardCase> {
protected:
    void SetUp() override
    {
        if (!HaveCardTools())
            GTEST_SKIP() << "mkfs.fat, mtools and fsck.fat make and judge the card";
        test_support::UseTestUserState(temp_);
        platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
        test_support::UseSimulatedPlayerDevices();
        const std::vector<uint8_t> adts =
            test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, 1.0), 44100, 2, 128000);
        ASSERT_FALSE(adts.empty());
        ASSERT_FALSE(test_support::WriteAacContentFile(media_.path(), adts, "Tone").empty());
        settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media_.path()).c_str());
        ASSERT_TRUE(test_support::LoadPlayerResources(&libraries_));
        Shown().clear();
        PlayerServices services;
        services.startMediaWatch = [](HWND) {};
        services.stopMediaWatch = [] {};
        services.runToolDialog = [](int button, CWnd*) -> INT_PTR {
            Shown().push_back("dialog " + std::to_string(button));
            return IDCANCEL;
        };
        services.showMessage = [](HWND, UINT text, UINT caption, UINT) {
            Shown().push_back("message " + std::to_string(text) + " " + std::to_string(caption));
            return IDOK;
        };
        SetPlayerServices(services);
    }
    void TearDown() override
    {
        player_.reset();
        Pump();
        SetPlayerServices(DefaultServicesOfPlayer());
        CPlayerCommandWnd::SetBusyWait(nullptr);
        CMixerVolume::ResetProcessState();
        platform::drives::ClearDrives();
        if (image_)
            scsi::DetachDisk(kCardLetter);
        image_.reset();
        for (HMODULE module : libraries_)
            FreeLibrary(module);
        platform::clock::UseRealClock();
        platform::profile::SetRegistryKey(nullptr, nullptr);
    }
    void Pump() { platform::test::PumpUntilIdle(); }
    CLibraryController& Controller() { return player_->Controller(); }

    // The player at the PC library with the card of the case in the reader.
    void Start(Card card, bool writeProtected)
    {
        if (card != Card::none) {
            image_ = std::make_unique<fat_test::CardImage>(16, 16 * 1024, "CARD");
            image_->MapAs(kCardLetter, writeProtected && card == Card::fresh);
        }
        player_ = std::make_unique<CPlayerDlg>();
        ASSERT_TRUE(player_->CreatePlayer(nullptr));
        player_->OnStartupSettings();
        Pump();
        if (card == Card::none)
            return;
        if (card == Card::fat32) {
            // A card formatted FAT32 by another program, as the core announces it.
            platform::drives::MapDrive(kCardLetter, std::make_shared<test_support::ReportedFileSystemVolume>(fat32_.path(), "FAT32"));
            DeviceEventRecord arrived{3, kCardLetter - '@'};
            Controller().Model().EventManager()->FireEvent(kEventCardArrived, &arrived);
            ASSERT_EQ(Controller().CurrentCardDrive(), kCardLetter - '@');
            return;
        }
        ASSERT_TRUE(test_support::AdvanceClockUntil([&] { return Controller().CardDrives().Drives().size() == 1; }));
        if (card == Card::prepared) {
            ASSERT_EQ(Controller().PrepareCardFolder(), CLibraryController::kCardFolderReady);
            ASSERT_TRUE(HoldsSdAudio()) << image_->Mtools("mdir", {"-a", "::/SD_AUDIO"}).output;
        }
        if (card == Card::prepared && writeProtected) {
            // The card's protection shows at the next state check.
            scsi::DetachDisk(kCardLetter);
            image_->MapAs(kCardLetter, true);
        }
    }
    bool HoldsSdAudio() const
    {
        const std::string listing = image_->Mtools("mdir", {"-a", "::/SD_AUDIO"}).output;
        return listing.find("SD_AUDIO PLM") != std::string::npos;
    }

    test_support::TempFolder temp_{"orvella-player-card"};
    test_support::TempFolder media_{"orvella-player-card-media"};
    test_support::TempFolder fat32_{"orvella-player-card-fat32"};
    std::unique_ptr<fat_test::CardImage> image_;
    std::unique_ptr<CPlayerDlg> player_;
    std::vector<HMODULE> libraries_;
};

// The button is pressed through its command: without a card the check-out button is disabled, and the
// command is what a click reaches.
TEST_P(PlayerCardTest, TheCardIsPreparedOrTheRefusalSaysWhy)
{
    const CardCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.card, c.writeProtected));
    Shown().clear();
    player_->SendMessage(WM_COMMAND, c.action == Action::checkOut ? player::kCheckOut : player::kSourceCardRadio, 0);
    Pump();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Controller().Location(), c.location);
    EXPECT_EQ(player_->LocationShown(), c.location);
    EXPECT_EQ(GetFocus() == GetDlgItem(player_->m_hWnd, player::kPlaylistLabel), c.focusMoved);
    if (c.card == Card::none)
        return;
    if (c.card == Card::fat32) {
        EXPECT_FALSE(std::filesystem::exists(fat32_.File("Sd_audio")));
        return;
    }
    EXPECT_EQ(HoldsSdAudio(), c.sdAudioAfter);
    const fat_test::ToolResult fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

constexpr int kPc = CLibraryController::kPcLocation;
constexpr int kCard = CLibraryController::kCardLocation;

INSTANTIATE_TEST_SUITE_P(
    Cards, PlayerCardTest,
    testing::Values(
        // A card just formatted by another program: the check-out prepares it, then opens the dialog.
        CardCase{"FreshCheckOut", Card::fresh, false, Action::checkOut, {"dialog 1148"}, kPc, true, false},
        CardCase{"FreshCardRadio", Card::fresh, false, Action::cardRadio, {}, kCard, true, false},
        // It cannot be prepared while it is write-protected.
        CardCase{"FreshProtectedCheckOut", Card::fresh, true, Action::checkOut, {"message 50057 58762"}, kPc, false, true},
        CardCase{"FreshProtectedCardRadio", Card::fresh, true, Action::cardRadio, {"message 50057 58762"}, kPc, false, true},
        // A prepared card that is write-protected can be shown, but takes no check-out.
        CardCase{"PreparedProtectedCheckOut", Card::prepared, true, Action::checkOut, {"message 50041 58005"}, kPc, true, false},
        CardCase{"PreparedProtectedCardRadio", Card::prepared, true, Action::cardRadio, {}, kCard, true, false},
        CardCase{"PreparedCheckOut", Card::prepared, false, Action::checkOut, {"dialog 1148"}, kPc, true, false},
        // A FAT32 card is not used, and nothing is made on it.
        CardCase{"Fat32CheckOut", Card::fat32, false, Action::checkOut, {"message 58905 58762"}, kPc, false, true},
        CardCase{"Fat32CardRadio", Card::fat32, false, Action::cardRadio, {"message 58905 58762"}, kPc, false, true},
        CardCase{"NoCardCheckOut", Card::none, false, Action::checkOut, {"message 58827 58762"}, kPc, false, false},
        CardCase{"NoCardCardRadio", Card::none, false, Action::cardRadio, {"message 58827 58762"}, kPc, false, true}),
    [](const testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace player_card_test
