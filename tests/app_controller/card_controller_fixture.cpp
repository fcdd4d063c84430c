/*
 * Builds the surroundings the card tests run in: a test user state, a manual clock, simulated wave
 * output and mixer, and FAT images mapped as drives. A test inserts cards and starts the
 * controller in either order, then waits through RunUntil, which moves the clock until a condition
 * holds. TearDown undoes this in a fixed order, the controller going before the drives and images
 * it works on.
 */
#include "tests/app_controller/card_controller_fixture.h"

#include "tests/support/clock_steps.h"

namespace card_controller_test {
namespace {

constexpr char kReplyClass[] = "OrvellaCardReplyDouble";

bool HaveCardTools()
{
    for (const char* tool : {"mkfs.fat", "mdir", "mcopy", "mattrib", "fsck.fat"})
        if (!test_support::HaveTool(tool))
            return false;
    return true;
}

}  // namespace

ReplyWindow::ReplyWindow()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ReplyWindow::Procedure;
    windowClass.lpszClassName = kReplyClass;
    RegisterClassA(&windowClass);
    hwnd_ = CreateWindowExA(0, kReplyClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The pointer is stored once creation has returned, so messages sent during CreateWindowExA
    // find no object and fall through to DefWindowProcA.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ReplyWindow::~ReplyWindow()
{
    if (hwnd_ != nullptr)
        DestroyWindow(hwnd_);
}

LRESULT CALLBACK ReplyWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<ReplyWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && message == UM_CONTROLLER_NOTIFY) {
        self->codes.push_back(static_cast<int>(wParam));
        return wParam == 11 ? self->answer : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CardControllerTest::SetUp()
{
    // GTEST_SKIP leaves SetUp and the test body is not run, but TearDown still is, so its steps
    // have to cope with no controller and no cards.
    if (!HaveCardTools())
        GTEST_SKIP() << "mkfs.fat, mtools and fsck.fat make and judge the cards";
    test_support::UseTestUserState(temp_);
    platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
    platform::clock::UseManualClock();
    platform::wave::UseSimulatedWaveOut();
    platform::mixer::UseSimulatedMixer();
    CMixerVolume::ResetProcessState();
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media_.path()).c_str());
}

void CardControllerTest::TearDown()
{
    StopController();
    CMixerVolume::ResetProcessState();
    platform::drives::ClearDrives();
    for (const InsertedCard& card : cards_)
        scsi::DetachDisk(card.letter);
    cards_.clear();
    platform::clock::UseRealClock();
    platform::profile::SetRegistryKey(nullptr, nullptr);
}

std::shared_ptr<scsi::SimCardReader> CardControllerTest::InsertCard(char letter, bool writeProtected)
{
    InsertedCard card{letter, std::make_unique<fat_test::CardImage>(16, 16 * 1024, "CARD"), nullptr};
    card.reader = card.image->MapAs(letter, writeProtected);
    // The image sits behind a unique_ptr, so a reference from ImageOn stays valid when a later
    // card makes the vector grow.
    cards_.push_back(std::move(card));
    return cards_.back().reader;
}

fat_test::CardImage& CardControllerTest::ImageOn(char letter)
{
    for (InsertedCard& card : cards_)
        if (card.letter == letter)
            return *card.image;
    // The failure is recorded without stopping the test, and the first card's image is returned
    // because a reference must be; at least one card has to be inserted.
    ADD_FAILURE() << "no card on " << letter;
    return *cards_.front().image;
}

void CardControllerTest::StartController()
{
    controller_ = std::make_unique<CLibraryController>(&player_);
    controller_->SetPlaylistWindow(&playlist_);
    Pump();
}

void CardControllerTest::StopController()
{
    controller_.reset();
    Pump();
}

bool CardControllerTest::RunUntil(const std::function<bool()>& done)
{
    return test_support::AdvanceClockUntil(done);
}

bool CardControllerTest::WaitForCardCount(size_t count)
{
    return RunUntil([&] { return controller_->CardDrives().Drives().size() == count; });
}

}  // namespace card_controller_test
