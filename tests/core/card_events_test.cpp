// Card devices: callbacks from the plug-in's thread arrive as events on the pumping thread; the card
// services pass the plug-in's answers through.
#include <cstring>
#include <vector>

#include "core/events/card_events.h"
#include "event_manager_fixture.h"
#include "platform/debug/debug.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "zov_result.h"

namespace {

using test_support::RecordingListener;

// Follows a card notification along its whole route. The fake plug-in calls the registered
// callback, the callback posts a message to the manager's window, and pumping that message fires
// an event at the listeners. Sending through the fake works only after RegisterDeviceCallbacks,
// and the window travels as the callback's user word. The later tests set result fields on the
// fake before calling the manager, then compare what the manager answers with what the fake
// recorded. Each test starts with a fresh fake and manager from EventManagerTest.
class CardEventsTest : public EventManagerTest {
protected:
    void SetUp() override
    {
        // The base must run first, since Add needs the manager it creates.
        EventManagerTest::SetUp();
        Add(listener_);
    }
    // As a fixture member it outlives TearDown, where the manager that was given its address is
    // released.
    RecordingListener listener_;
};

struct CardEventCase {
    uint32_t device, event, drive;
    // Holds the expected event ids; an empty list means the plug-in's event code maps to no event.
    std::vector<int32_t> fired;
};

class CardEventDelivery : public CardEventsTest, public ::testing::WithParamInterface<CardEventCase> {};

TEST_P(CardEventDelivery, CallbackOnThePlugInThreadFiresOnThePumpingThread)
{
    ASSERT_EQ(manager_->RegisterDeviceCallbacks(), S_OK);
    const CardEventCase& c = GetParam();
    ASSERT_TRUE(cards_->SendCardEvent(c.device, c.event, c.drive));
    EXPECT_TRUE(listener_.heard.empty()) << "nothing fires before the GUI thread pumps";
    platform::test::PumpUntilIdle();
    ASSERT_EQ(listener_.Ids(), c.fired);
    // The ASSERT above guarantees a first entry here; the case that fires nothing has no record to
    // look at.
    if (!c.fired.empty()) {
        const auto record = listener_.heard[0].As<DeviceEventRecord>();
        EXPECT_EQ(record.device, static_cast<int32_t>(c.device));
        EXPECT_EQ(record.drive, static_cast<int32_t>(c.drive));
    }
}

// Codes 0, 1 and 2 become arrived, removed and changed. Code 7 is sent and pumped like the others
// but reaches no listener. For {3, 1, 5} the listener hears kEventCardRemoved with device 3 and
// drive 5.
INSTANTIATE_TEST_SUITE_P(Cards, CardEventDelivery,
                         ::testing::Values(CardEventCase{1, 0, 4, {kEventCardArrived}},
                                           CardEventCase{3, 1, 5, {kEventCardRemoved}},
                                           CardEventCase{10, 2, 0, {kEventCardChanged}},
                                           CardEventCase{2, 7, 4, {}}));

// Catches the message itself on its way to the window.
TEST_F(CardEventsTest, CallbackPostsTheDeviceInTheHighWordAndTheEventInTheLowWord)
{
    ASSERT_EQ(manager_->RegisterDeviceCallbacks(), S_OK);
    ASSERT_EQ(cards_->registrations.size(), 1u);
    // The user word is the window handle itself, so the test can look into that window's queue
    // directly.
    HWND window = reinterpret_cast<HWND>(cards_->registrations[0].user);
    ASSERT_TRUE(cards_->SendCardEvent(3, 1, 5));
    MSG msg{};
    // PM_REMOVE takes the message out before it is dispatched, so the raw words are seen and no
    // event is fired from it.
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, zov::WM_CARDDEVICEEVENT);
    // Device 3 shifted left by 16 bits plus event 1 gives 0x00030001; the drive goes alone in
    // lParam.
    EXPECT_EQ(msg.wParam, 0x00030001u);
    EXPECT_EQ(msg.lParam, 5);
}

TEST_F(CardEventsTest, CallbackWithoutAWindowPostsNothing)
{
    // Called directly, with 0 as the user word. The callback has to check for this itself, because
    // Win32 PostMessage accepts a null window and queues the message to the calling thread.
    zov::CardDeviceCallback(3, 1, 5, 0);
    EXPECT_EQ(platform::test::PumpUntilIdle(), 0);
    EXPECT_TRUE(listener_.heard.empty());
}

TEST_F(CardEventsTest, CallbackToAWindowThatIsGoneIsReportedOnTheDebuggerOutput)
{
    // Discards whatever was written earlier, so the count below covers this callback alone.
    platform::debug::TakeOutput();
    zov::CardDeviceCallback(3, 1, 5, 0x7777);
    const auto lines = platform::debug::TakeOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "***oops, PostMessage failed\n");
}

TEST_F(CardEventsTest, EventQueuedAfterTheLastReleaseIsDropped)
{
    ASSERT_EQ(manager_->RegisterDeviceCallbacks(), S_OK);
    ASSERT_TRUE(cards_->SendCardEvent(3, 0, 5));
    // The message is still queued at this point; the release has to make sure that pumping it
    // later reaches no listener.
    manager_->Release();
    // Keeps TearDown from releasing the manager a second time.
    manager_ = nullptr;
    platform::test::PumpUntilIdle();
    EXPECT_TRUE(listener_.heard.empty());
}

struct Registration {
    const char* name;
    std::vector<int> devices;
    // What the fake answers to RegisterCallback: 0 accepts, and the 32 used below makes the
    // manager answer E_FAIL.
    uint32_t registerResult;
    HRESULT result;
    std::vector<int> registeredThrough;  // the device of each RegisterCallback call
};

class RegistrationTest : public EventManagerTest, public ::testing::WithParamInterface<Registration> {};

TEST_P(RegistrationTest, RegistersThroughEachDeviceUntilTheFirstFailure)
{
    cards_->devices = GetParam().devices;
    cards_->registerResult = GetParam().registerResult;
    EXPECT_EQ(manager_->RegisterDeviceCallbacks(), GetParam().result);
    std::vector<int> through;
    // A refused call is recorded too. With devices {2, 5} and result 32 the list is {2}: device 2
    // was tried and 5 never was.
    for (const auto& r : cards_->registrations) {
        through.push_back(r.device);
        EXPECT_FALSE(r.withdrawn);
        EXPECT_NE(r.user, 0u);
    }
    EXPECT_EQ(through, GetParam().registeredThrough);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, RegistrationTest,
    ::testing::Values(Registration{"NoDevicesUsesDeviceZero", {}, 0, S_OK, {0}},
                      Registration{"EveryDevice", {2, 5}, 0, S_OK, {2, 5}},
                      Registration{"RefusedStopsAtTheFirst", {2, 5}, 32, E_FAIL, {2}},
                      Registration{"RefusedWithoutDevices", {}, 32, E_FAIL, {0}}),
    [](const ::testing::TestParamInfo<Registration>& info) { return info.param.name; });

TEST_F(EventManagerTest, RegistrationWithoutAWindowNeverAnswersSuccess)
{
    IEventManager* uncreated = nullptr;  // Create was never called: no window
    ASSERT_EQ(CZovEventManager_CoCreateInstance(&uncreated), S_OK);
    // The answer is taken from the thread's last error. A last error of 0 would read as S_OK, so
    // E_FAIL takes its place; any other code, as below, comes back unchanged.
    SetLastError(0);
    EXPECT_EQ(uncreated->RegisterDeviceCallbacks(), E_FAIL);
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(uncreated->RegisterDeviceCallbacks(), static_cast<HRESULT>(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_TRUE(cards_->registrations.empty());
    uncreated->Release();
}

TEST_F(EventManagerTest, RegistrationFailsWhenTheDeviceCountOrListFails)
{
    cards_->deviceCountResult = static_cast<int>(E_FAIL);
    EXPECT_EQ(manager_->RegisterDeviceCallbacks(), E_FAIL);
    // Each failure is undone before the next is set up, so every call fails for one reason only.
    cards_->deviceCountResult = 0;
    cards_->devices = {1};
    cards_->deviceListResult = static_cast<int>(E_FAIL);
    EXPECT_EQ(manager_->RegisterDeviceCallbacks(), E_FAIL);
    cards_->deviceListResult = 0;
    cards_->handsOutTables = false;
    EXPECT_EQ(manager_->RegisterDeviceCallbacks(), E_FAIL);
    EXPECT_TRUE(cards_->registrations.empty());
}

TEST_F(EventManagerTest, LastReleaseWithdrawsTheCallbackFromEveryDevice)
{
    cards_->devices = {2, 5};
    ASSERT_EQ(manager_->RegisterDeviceCallbacks(), S_OK);
    // Drops the records of the registering calls; the two counted below then come from Release
    // alone.
    cards_->registrations.clear();
    manager_->Release();
    manager_ = nullptr;
    ASSERT_EQ(cards_->registrations.size(), 2u);
    EXPECT_TRUE(cards_->registrations[0].withdrawn);
    EXPECT_EQ(cards_->registrations[1].device, 5);
    EXPECT_FALSE(cards_->SendCardEvent(2, 0, 1)) << "no callback is left with the plug-in";
}

TEST_F(EventManagerTest, CardServicesPassThePlugInsAnswersThrough)
{
    cards_->formatResult = kPdFormatFailed;
    cards_->initializeResult = 0;
    EXPECT_EQ(manager_->FormatCard(3), static_cast<HRESULT>(kPdFormatFailed));
    EXPECT_EQ(manager_->InitializeAudioCard(4), S_OK);
    EXPECT_EQ(cards_->formattedDevices, std::vector<int>{3});
    EXPECT_EQ(cards_->initializedDevices, std::vector<int>{4});

    // Only drive 5 and free bytes 500 are checked after the call.
    cards_->status = PD_DeviceStatus{1, 1, 1, 0, 5, 1000, 500};
    PD_DeviceStatus status{};
    EXPECT_EQ(manager_->GetDeviceStatus(3, &status), S_OK);
    EXPECT_EQ(status.drive, 5u);
    EXPECT_EQ(status.freeBytes, 500u);
}

TEST_F(EventManagerTest, CardServicesFailWithoutATableOrDeviceRecord)
{
    cards_->deviceInfoResult = kPdNoCard;
    EXPECT_EQ(manager_->FormatCard(3), E_FAIL);
    EXPECT_EQ(manager_->InitializeAudioCard(3), E_FAIL);
    // Restored so that the missing table is the only cause of the failures that follow.
    cards_->deviceInfoResult = 0;
    cards_->handsOutTables = false;
    EXPECT_EQ(manager_->FormatCard(3), E_FAIL);
    PD_DeviceStatus status{};
    EXPECT_EQ(manager_->GetDeviceStatus(3, &status), E_FAIL);
    EXPECT_TRUE(cards_->formattedDevices.empty());
}

TEST_F(EventManagerTest, DeviceStatusBeforeTheLayerIsOpenAnswers101AndLeavesTheRecord)
{
    cards_->layerOpen = false;
    PD_DeviceStatus status{};
    // Fills each byte with 0xAB, so that even a write of zeros to the drive field would show in
    // the comparison below.
    std::memset(&status, 0xAB, sizeof status);
    EXPECT_EQ(manager_->GetDeviceStatus(3, &status), kZovDeviceLayerClosed);
    EXPECT_EQ(status.drive, 0xABABABABu);
}

}  // namespace
