/*
 * Answers the core's card calls from static functions that take their results from, and log their
 * arguments into, the one fake behind g_fake. Install creates that fake and hands kServices to the
 * core; GetDeviceControlInterface then hands out kDeviceControl, whose RegisterCallback stores the
 * callback that SendCardEvent calls. The table functions use g_fake without a null check, so they
 * may run only between Install and Uninstall.
 */
#include "tests/support/core/fake_card_plugin.h"

#include <thread>

namespace test_support {
namespace {

// Owning pointer: Install deletes the previous fake and Uninstall the last one, so references from
// Install end there.
FakeCardPlugIn* g_fake = nullptr;

}  // namespace

struct FakeCardTables {
    static HRESULT GetDeviceList(int count, int* list)
    {
        if (g_fake->deviceListResult != 0)
            return g_fake->deviceListResult;
        // The count must match exactly: with two devices set, 2 fills list[0] and list[1], while 1
        // or 3 leaves the list untouched.
        if (count != static_cast<int>(g_fake->devices.size()))
            return kPdCountMismatch;
        for (int i = 0; i < count; ++i)
            list[i] = g_fake->devices[static_cast<size_t>(i)];
        return 0;
    }
    static HRESULT GetDeviceCount(int* count)
    {
        *count = static_cast<int>(g_fake->devices.size());
        return g_fake->deviceCountResult;
    }
    static int OpenDeviceLayer(bool)
    {
        ++g_fake->openCalls;
        // Only the answer 1 opens the layer; any other answer marks it closed, even if it was open
        // before.
        g_fake->layerOpen = g_fake->openResult == 1;
        return g_fake->openResult;
    }
    static int CloseDeviceLayer(bool)
    {
        ++g_fake->closeCalls;
        g_fake->layerOpen = false;
        return 1;
    }
    static HRESULT IsDeviceLayerOpen(int* open)
    {
        *open = g_fake->layerOpen ? 1 : 0;
        return 0;
    }
    static int GetDeviceControlInterface(int device, void** table)
    {
        if (!g_fake->handsOutTables)
            return 0;
        // All devices share one table and RegisterCallback gets no device number, so the latest
        // request is remembered for its log entry.
        g_fake->lastTableDevice_ = device;
        *table = const_cast<DeviceControlInterface*>(&kDeviceControl);
        return 1;
    }

    static uint32_t InitializeAudioCard(PD_DeviceInfo* device)
    {
        g_fake->initializedDevices.push_back(static_cast<int>(device->drive));
        return g_fake->initializeResult;
    }
    static uint32_t FormatCard(PD_DeviceInfo* device)
    {
        g_fake->formattedDevices.push_back(static_cast<int>(device->drive));
        return g_fake->formatResult;
    }
    static uint32_t GetDeviceInfo(uint32_t device, PD_DeviceInfo** out)
    {
        if (out == nullptr)
            return kPdNullArgument;
        // Keeps the index inside records_, which has ten slots; slot 0 is not used.
        if (device < 1 || device > 9)
            return kPdBadDevice;
        if (g_fake->deviceInfoResult != 0)
            return g_fake->deviceInfoResult;
        // The drive number stands for the device, so that tests see which record came back.
        g_fake->records_[device].drive = device;
        *out = &g_fake->records_[device];
        return 0;
    }
    static uint32_t GetDeviceStatus(PD_DeviceInfo*, PD_DeviceStatus* out)
    {
        if (g_fake->statusResult == 0)
            *out = g_fake->status;
        return g_fake->statusResult;
    }
    static uint32_t RegisterCallback(PD_DeviceCallback callback, uintptr_t user)
    {
        // Logged before the result is checked, so refused registrations show up too, while the
        // stored callback stays as it was.
        g_fake->registrations.push_back({g_fake->lastTableDevice_, callback == nullptr, user});
        if (g_fake->registerResult != 0)
            return g_fake->registerResult;
        std::lock_guard<std::mutex> guard(g_fake->lock_);
        g_fake->callback_ = callback;
        g_fake->user_ = user;
        return 0;
    }

    static constexpr DeviceControlInterface kDeviceControl = {
        &InitializeAudioCard, &FormatCard, &GetDeviceInfo, &GetDeviceStatus, &RegisterCallback,
    };
    static constexpr zov::CardServices kServices = {
        &GetDeviceList, &GetDeviceCount, &OpenDeviceLayer, &CloseDeviceLayer, &IsDeviceLayerOpen,
        &GetDeviceControlInterface, nullptr, nullptr, nullptr,
    };
};

FakeCardPlugIn& FakeCardPlugIn::Install()
{
    delete g_fake;
    g_fake = new FakeCardPlugIn();
    ZovCore_UseCardServices(&FakeCardTables::kServices);
    return *g_fake;
}

void FakeCardPlugIn::Uninstall()
{
    // The core must drop the table before the fake behind it is deleted.
    ZovCore_UseCardServices(nullptr);
    delete g_fake;
    g_fake = nullptr;
}

bool FakeCardPlugIn::SendCardEvent(uint32_t device, uint32_t event, uint32_t drive)
{
    PD_DeviceCallback callback;
    uintptr_t user;
    {
        // Held only for the copy: if it were held during the join, a callback that registers again
        // would wait for this lock forever.
        std::lock_guard<std::mutex> guard(lock_);
        callback = callback_;
        user = user_;
    }
    if (callback == nullptr)
        return false;
    std::thread monitor([=] { callback(device, event, drive, user); });
    monitor.join();
    return true;
}

}  // namespace test_support
