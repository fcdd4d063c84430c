// The content library core's card events over the real Halyard.so, reached as the program reaches it:
// the core's event manager binds the stream processor's device ordinals, which forward to the module.
// A card put in a reader on a letter other than the first arrives as an event on the pumping thread with
// the module's device number and the drive number 1 = A:, is prepared through the core, and leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "card_device.h"
#include "event_manager.h"
#include "event_manager_events.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/core/recording_listener.h"
#include "tests/support/scope_end.h"

namespace cardplug_test {
namespace {

constexpr char kEventsLetter = 'P'; // drive 16

// Moves the layer's clock a monitor pass at a time and pumps the GUI thread until the listener heard
// `count` events (bounded by the wall clock, for the monitor's thread to take its turn).
bool HearEvents(test_support::RecordingListener& listener, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (listener.heard.size() < count && std::chrono::steady_clock::now() < deadline) {
        platform::clock::Advance(1000);
        for (int i = 0; i < 20 && listener.heard.size() < count; ++i) {
            platform::test::PumpUntilIdle();
            std::this_thread::yield();
        }
    }
    return listener.heard.size() >= count;
}

// The monitor calls the host about a removal before it empties the slot (so that the callback may still
// reach the card's record); the host hears of it on its own thread, so the slot may not be empty yet.
// True once the device has no record (bounded by the wall clock, like HearEvents).
bool SlotEmptied(IEventManager* manager, int32_t device)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    PD_DeviceStatus status{};
    while (manager->GetDeviceStatus(device, &status) != HRESULT(E_FAIL)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(CoreCardEvents, TheCoreHearsACardOnAnotherLetterThroughTheStreamProcessorAndTheModule)
{
    platform::clock::UseManualClock();
    platform::drives::ClearDrives();
    platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
    fat_test::CardImage image(16, 8 * 1024, "CARD");
    auto reader = image.MapAs(kEventsLetter);
    ASSERT_NE(reader, nullptr);

    HMODULE core = LoadLibraryA("ZovCore.dll");
    ASSERT_NE(core, nullptr);
    test_support::RecordingListener listener;
    int32_t cookie = 0;
    bool listening = false;
    IEventManager* manager = nullptr;
    const test_support::ScopeEnd cleanup([&] {
        if (manager != nullptr) {
            if (listening)
                manager->RemoveListener(cookie);
            manager->Release();
        }
        FreeLibrary(core);
        platform::drives::ClearDrives();
        scsi::DetachDisk(kEventsLetter);
        platform::clock::UseRealClock();
    });
    using Factory = HRESULT (*)(IEventManager**);
    const auto factory = reinterpret_cast<Factory>(GetProcAddress(core, MAKEINTRESOURCEA(2)));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory(&manager), S_OK);
    ASSERT_EQ(manager->Create(), 1) << "the device layer opens through the stream processor";
    ASSERT_EQ(manager->AddListener(&listener, &cookie), S_OK);
    listening = true;
    ASSERT_EQ(manager->RegisterDeviceCallbacks(), S_OK);

    ASSERT_TRUE(HearEvents(listener, 1));
    ASSERT_EQ(listener.heard[0].id, kEventCardArrived);
    const auto arrived = listener.heard[0].As<DeviceEventRecord>();
    EXPECT_EQ(arrived.drive, kEventsLetter - '@');
    EXPECT_GE(arrived.device, 1);
    EXPECT_LE(arrived.device, 10);

    EXPECT_EQ(manager->InitializeAudioCard(arrived.device), S_OK);
    const auto listing = image.Mtools("mdir", {"-a", "::/SD_AUDIO"});
    EXPECT_NE(listing.output.find("SD_AUDIO PLM"), std::string::npos) << listing.output;

    reader->SetPresent(false);
    ASSERT_TRUE(HearEvents(listener, 2));
    EXPECT_EQ(listener.heard[1].id, kEventCardRemoved);
    EXPECT_EQ(listener.heard[1].As<DeviceEventRecord>().drive, kEventsLetter - '@');
    ASSERT_TRUE(SlotEmptied(manager, arrived.device));
    EXPECT_EQ(manager->InitializeAudioCard(arrived.device), HRESULT(E_FAIL)) << "no card in that slot now";
}

} // namespace
} // namespace cardplug_test
