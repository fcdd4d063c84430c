// The device layer of Halyard.so as a host meets it: loaded through the layer's loader and opened, cards
// in simulated readers on letters other than the first are found one poll after they go in, give their
// status and sizes, refuse changes while write-protected, are swapped and removed, and fill the ten
// device slots; closing with cards in place is heard by nobody; a mutex of the plug-in that a host thread
// ends holding is taken over by the next user. The clock moves only when a test moves it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "card_device.h"
#include "platform/drives/drives.h"
#include "platform/fat/card_drive.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/wait.h"
#include "platform/loader/loader.h"
#include "platform/scsi/scsi_devices.h"
#include "tests/card_plugin/device_events.h"
#include "tests/platform/fat/card_image.h"

namespace {

using Events = cardplug_test::DeviceEvents;

constexpr unsigned Drive(char letter) { return unsigned(letter - '@'); }

// A card image whose volume serial is `serial`, so that two cards tell apart.
std::unique_ptr<fat_test::CardImage> Card(uint32_t serial, int kilobytes = 2048)
{
    auto image = std::make_unique<fat_test::CardImage>(12, kilobytes, "CARD");
    std::fstream file(image->Path(), std::ios::in | std::ios::out | std::ios::binary);
    const char bytes[4] = {char(serial), char(serial >> 8), char(serial >> 16), char(serial >> 24)};
    file.seekp(39); // the serial field of a FAT12/16 boot sector
    file.write(bytes, 4);
    return image;
}

// Halyard.so loaded as a host loads it, with its device control table and the host's callback.
class DeviceLayer : public testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::drives::ClearDrives();
        module_ = LoadLibraryA("Halyard.so");
        ASSERT_NE(module_, nullptr);
        open_ = Proc<int (*)()>("PDLCM_Open");
        close_ = Proc<int (*)()>("PDLCM_Close");
        count_ = Proc<int (*)(uint32_t*)>("PD_GetDeviceCount");
        suspend_ = Proc<int (*)()>("PDLCM_SuspendThread");
        resume_ = Proc<int (*)()>("PDLCM_ResumeThread");
        auto get = Proc<int (*)(int, const SCS_Identifier*, void**)>("SCS_GetControlInterface");
        ASSERT_TRUE(open_ && close_ && count_ && suspend_ && resume_ && get);
        uint8_t id[16];
        MakeControlInterfaceId(kDeviceControlSelector, id);
        const SCS_Identifier record{16, 16, id, 0};
        void* table = nullptr;
        ASSERT_EQ(get(0, &record, &table), 1);
        device_ = static_cast<const DeviceControlInterface*>(table);
        ASSERT_EQ(device_->RegisterCallback(&Events::Callback, reinterpret_cast<uintptr_t>(&events_)), 0u);
    }
    void TearDown() override
    {
        // Also when the layer was never opened: the module keeps the callback until it is withdrawn.
        if (device_ != nullptr)
            device_->RegisterCallback(nullptr, 0);
        if (close_ != nullptr)
            close_();
        for (std::thread& other : others_)
            other.join();
        if (module_ != nullptr)
            FreeLibrary(module_);
        platform::drives::ClearDrives();
        for (char letter : letters_)
            scsi::DetachDisk(letter);
        platform::clock::UseRealClock();
    }

    template <class F>
    F Proc(const char* name)
    {
        return reinterpret_cast<F>(GetProcAddress(module_, name));
    }
    std::shared_ptr<scsi::SimCardReader> Map(const fat_test::CardImage& image, char letter)
    {
        letters_.push_back(letter);
        return image.MapAs(letter);
    }
    // One poll interval on the layer's clock.
    static void Poll() { platform::clock::Advance(1000); }
    PD_DeviceInfo* Info(uint32_t number)
    {
        PD_DeviceInfo* info = nullptr;
        return device_->GetDeviceInfo(number, &info) == 0 ? info : nullptr;
    }
    uint32_t DeviceCount()
    {
        uint32_t n = 0;
        EXPECT_EQ(count_(&n), 0);
        return n;
    }
    std::pair<uint32_t, uint32_t> Event(size_t i)
    {
        std::lock_guard lock(events_.m);
        return events_.seen.at(i);
    }
    uint32_t EventDevice(size_t i)
    {
        std::lock_guard lock(events_.m);
        return events_.devices.at(i);
    }

    // The device count asked on another host thread: false when no answer came within the bound, as
    // when the table is held for ever (that thread then finishes once the layer closes).
    bool CountOnAnotherThread(uint32_t* n)
    {
        auto answer = std::make_shared<std::promise<uint32_t>>();
        std::future<uint32_t> counted = answer->get_future();
        others_.emplace_back([this, answer] {
            uint32_t count = 0;
            count_(&count);
            answer->set_value(count);
        });
        if (counted.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            return false;
        *n = counted.get();
        return true;
    }
    // The monitor calls the host about a removal before it empties the slot, so a count made once the
    // host heard of it may still see the card. True once the count is `expected` (bounded by the wall
    // clock, like Events::Await).
    bool CountComesTo(uint32_t expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (DeviceCount() != expected) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // Whether another thread can take the device table at once (and gives it back).
    static bool OthersGetTheTable()
    {
        bool got = false;
        std::thread([&] {
            HANDLE table = CreateMutexA(nullptr, FALSE, "Pdlcm_Mutex_Object_Name");
            const DWORD taken = WaitForSingleObject(table, 0);
            got = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED_0;
            if (got)
                ReleaseMutex(table);
            CloseHandle(table);
        }).join();
        return got;
    }

    HMODULE module_ = nullptr;
    int (*open_)() = nullptr;
    int (*close_)() = nullptr;
    int (*count_)(uint32_t*) = nullptr;
    int (*suspend_)() = nullptr;
    int (*resume_)() = nullptr;
    std::vector<std::thread> others_;
    const DeviceControlInterface* device_ = nullptr;
    Events events_;
    std::vector<char> letters_;
};

TEST_F(DeviceLayer, ACardArrivesOnePollAfterItGoesInAndReportsItsStatusAndSizes)
{
    auto first = Card(0x11110001);
    auto second = Card(0x22220002, 4096);
    auto inH = Map(*first, 'H');
    auto inK = Map(*second, 'K');
    ASSERT_TRUE(inH && inK);
    inK->SetPresent(false); // an empty reader

    ASSERT_EQ(open_(), 1);
    ASSERT_EQ(open_(), 1); // already open: one monitor
    ASSERT_TRUE(events_.Await(1)); // the pass made at the open
    EXPECT_EQ(Event(0), std::make_pair(uint32_t(kCardArrived), Drive('H')));

    inK->SetPresent(true);
    EXPECT_EQ(events_.Count(), 1u) << "no pass runs before the clock moves";
    Poll();
    ASSERT_TRUE(events_.Await(2));
    EXPECT_EQ(Event(1), std::make_pair(uint32_t(kCardArrived), Drive('K')));
    EXPECT_EQ(DeviceCount(), 2u);

    PD_DeviceInfo* info = Info(EventDevice(1));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->drive, Drive('K'));
    uint32_t key[2] = {};
    std::memcpy(key, info->cardKey, 8);
    EXPECT_EQ(key[0], 0x22220002u);
    EXPECT_EQ(key[1], 0u);

    // Sizes as the file system reports them; the usable free space keeps room for 512 and 1024 bytes of
    // management files, a cluster each here.
    DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("K:\\", &spc, &bps, &freeClusters, &totalClusters));
    const uint64_t cluster = uint64_t(spc) * bps;
    ASSERT_GE(cluster, 1024u);
    PD_DeviceStatus status{};
    ASSERT_EQ(device_->GetDeviceStatus(info, &status), 0u);
    EXPECT_EQ(status.slotInUse, 1);
    EXPECT_EQ(status.cardPresent, 1);
    EXPECT_EQ(status.sdAudioReady, 0);
    EXPECT_EQ(status.writeProtected, 0);
    EXPECT_EQ(status.drive, Drive('K'));
    EXPECT_EQ(status.totalBytes, totalClusters * cluster);
    EXPECT_EQ(status.freeBytes, freeClusters * cluster - 2 * cluster);
    EXPECT_EQ(device_->GetDeviceStatus(info, nullptr), uint32_t(kPdNullArgument));

    ASSERT_EQ(device_->InitializeAudioCard(info), 0u);
    ASSERT_EQ(device_->GetDeviceStatus(info, &status), 0u);
    EXPECT_EQ(status.sdAudioReady, 1);
    const auto listing = second->Mtools("mdir", {"-a", "::/SD_AUDIO"});
    EXPECT_NE(listing.output.find("SD_AUDIO PLM"), std::string::npos) << listing.output;
    EXPECT_FALSE(inK->Locked()) << "every card lock was given back";
}

TEST_F(DeviceLayer, AWriteProtectedCardIsReportedAndRefusesChanges)
{
    auto image = Card(0x33330003);
    auto reader = Map(*image, 'P');
    ASSERT_TRUE(reader);
    reader->SetWriteProtected(true);
    ASSERT_EQ(open_(), 1);
    ASSERT_TRUE(events_.Await(1));
    PD_DeviceInfo* info = Info(EventDevice(0));
    ASSERT_NE(info, nullptr);
    PD_DeviceStatus status{};
    ASSERT_EQ(device_->GetDeviceStatus(info, &status), 0u);
    EXPECT_EQ(status.cardPresent, 1);
    EXPECT_EQ(status.writeProtected, 1);
    EXPECT_EQ(device_->InitializeAudioCard(info), uint32_t(kPdWriteProtected));
    EXPECT_EQ(device_->FormatCard(info), uint32_t(kPdWriteProtected));
    EXPECT_FALSE(reader->Locked());
    // The card is untouched.
    EXPECT_EQ(image->Tree(), std::vector<std::string>{});
    EXPECT_EQ(image->Fsck().exitCode, 0);
}

TEST_F(DeviceLayer, ASwappedCardLeavesThenTheNewOneArrives)
{
    auto before = Card(0x44440004);
    auto after = Card(0x55550005);
    ASSERT_TRUE(Map(*before, 'J'));
    ASSERT_EQ(open_(), 1);
    ASSERT_TRUE(events_.Await(1));
    const uint32_t oldDevice = EventDevice(0);

    ASSERT_TRUE(Map(*after, 'J')); // the other card in the same reader between two polls
    Poll();
    ASSERT_TRUE(events_.Await(2));
    EXPECT_EQ(Event(1), std::make_pair(uint32_t(kCardRemoved), Drive('J')));
    EXPECT_EQ(EventDevice(1), oldDevice);
    // The drive is classified afresh on the next even pass and the new card registered on the pass after:
    // three polls at most.
    for (int i = 0; i < 3; ++i)
        Poll();
    ASSERT_TRUE(events_.Await(3));
    EXPECT_EQ(Event(2), std::make_pair(uint32_t(kCardArrived), Drive('J')));
    EXPECT_EQ(events_.Count(), 3u);
    PD_DeviceInfo* info = Info(EventDevice(2));
    ASSERT_NE(info, nullptr);
    uint32_t key = 0;
    std::memcpy(&key, info->cardKey, 4);
    EXPECT_EQ(key, 0x55550005u);
}

TEST_F(DeviceLayer, ClosingWithThreeCardsIsHeardByNobody)
{
    std::vector<std::unique_ptr<fat_test::CardImage>> images;
    std::vector<std::shared_ptr<scsi::SimCardReader>> readers;
    for (char letter : {'D', 'S', 'Z'}) {
        images.push_back(Card(0x66660000u + uint32_t(letter)));
        readers.push_back(Map(*images.back(), letter));
    }
    ASSERT_EQ(open_(), 1);
    ASSERT_TRUE(events_.Await(3));
    EXPECT_EQ(DeviceCount(), 3u);
    ASSERT_NE(close_(), 0);
    EXPECT_EQ(DeviceCount(), 0u);
    const size_t heard = events_.Count();
    EXPECT_EQ(heard, 3u);
    readers[1]->SetPresent(false);
    for (int i = 0; i < 5; ++i)
        Poll();
    EXPECT_EQ(events_.Count(), heard);
    EXPECT_NE(close_(), 0); // closing a closed layer changes nothing
}

// Ten cards fill the ten slots, the tenth answering as device 10; an eleventh is ignored until a slot frees.
TEST_F(DeviceLayer, TenCardsFillTheSlotsAndAnEleventhWaitsForAFreeOne)
{
    std::vector<std::unique_ptr<fat_test::CardImage>> images;
    std::vector<std::shared_ptr<scsi::SimCardReader>> readers;
    for (int i = 0; i < 10; ++i) {
        images.push_back(Card(0x77770000u + uint32_t(i)));
        readers.push_back(Map(*images.back(), char('D' + i)));
    }
    ASSERT_EQ(open_(), 1);
    ASSERT_TRUE(events_.Await(10));
    EXPECT_EQ(DeviceCount(), 10u);
    PD_DeviceInfo* tenth = Info(10);
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(tenth->drive, Drive('D') + 9);
    PD_DeviceInfo* info = nullptr;
    EXPECT_EQ(device_->GetDeviceInfo(11, &info), uint32_t(kPdBadDevice));
    EXPECT_EQ(device_->GetDeviceInfo(0, &info), uint32_t(kPdBadDevice));
    EXPECT_EQ(device_->GetDeviceInfo(10, nullptr), uint32_t(kPdNullArgument));

    // The eleventh card finds no free slot for two polls; when F: frees one, the same pass releases F:
    // (its drive comes first) and registers the waiting card in that slot.
    images.push_back(Card(0x7777000A));
    readers.push_back(Map(*images.back(), 'X'));
    Poll();
    Poll();
    readers[2]->SetPresent(false);
    Poll();
    ASSERT_TRUE(events_.Await(12));
    EXPECT_EQ(Event(10), std::make_pair(uint32_t(kCardRemoved), Drive('F')));
    EXPECT_EQ(Event(11), std::make_pair(uint32_t(kCardArrived), Drive('X')));
    EXPECT_EQ(EventDevice(11), EventDevice(10));
    EXPECT_EQ(DeviceCount(), 10u);
}

// While another process owns the card access library the layer does not open, and leaves nothing
// running: no card is heard of until an open succeeds.
TEST_F(DeviceLayer, TheLayerStaysClosedWhileAnotherProcessOwnsTheCardAccessLibrary)
{
    auto image = Card(0x88880008);
    ASSERT_TRUE(Map(*image, 'L'));
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        // The other process: holds the library's lock file until told to go.
        const int fd = ::open(std::getenv("ORVELLA_CARD_LOCK"), O_RDWR | O_CREAT, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
        (void)!::write(ready[1], &held, 1);
        char go = 0;
        (void)!::read(release[0], &go, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);
    EXPECT_EQ(open_(), 0);
    Poll();
    EXPECT_EQ(DeviceCount(), 0u);
    const char go = 1;
    ASSERT_EQ(::write(release[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    EXPECT_EQ(events_.Count(), 0u);
    ASSERT_EQ(open_(), 1);
    ASSERT_TRUE(events_.Await(1));
    EXPECT_EQ(Event(0), std::make_pair(uint32_t(kCardArrived), Drive('L')));
}

// A host thread that ends holding one of the plug-in's mutexes leaves it abandoned. The next thread
// that takes it owns it and gives it back: the monitor goes on announcing cards, calls from other threads
// run, the host's own suspension holds the monitor again, and the layer closes. The waits are bounded, so
// a mutex held for ever fails the case instead of hanging it.
struct AbandonedLock {
    const char* held;
    const char* mutexName; // null: a suspension of the monitor
};

class DeviceLayerAbandoned : public DeviceLayer, public testing::WithParamInterface<AbandonedLock> {};

TEST_P(DeviceLayerAbandoned, TheNextTakerOwnsItAndTheLayerGoesOn)
{
    auto first = Card(0x99990001);
    auto second = Card(0x99990002);
    ASSERT_TRUE(Map(*first, 'H'));
    auto inK = Map(*second, 'K');
    ASSERT_TRUE(inK);
    inK->SetPresent(false);
    ASSERT_EQ(open_(), 1);
    ASSERT_TRUE(events_.Await(1));

    const char* name = GetParam().mutexName;
    std::thread([&] {
        if (name == nullptr) {
            suspend_();
        } else {
            HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
            WaitForSingleObject(mutex, INFINITE);
            CloseHandle(mutex);
        }
    }).join(); // it ends holding what it took

    inK->SetPresent(true);
    Poll();
    ASSERT_TRUE(events_.Await(2)) << "the monitor stopped";
    EXPECT_EQ(Event(1), std::make_pair(uint32_t(kCardArrived), Drive('K')));
    uint32_t n = 0;
    ASSERT_TRUE(CountOnAnotherThread(&n)) << "the table stays held";
    EXPECT_EQ(n, 2u);

    ASSERT_EQ(suspend_(), 0);
    EXPECT_FALSE(OthersGetTheTable()) << "the host's suspension holds the table";
    ASSERT_EQ(resume_(), 0);
    EXPECT_TRUE(OthersGetTheTable());

    EXPECT_NE(close_(), 0);
    EXPECT_EQ(DeviceCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Held, DeviceLayerAbandoned,
                         testing::Values(AbandonedLock{"Suspension", nullptr},
                                         AbandonedLock{"Table", "Pdlcm_Mutex_Object_Name"},
                                         AbandonedLock{"Callbacks", "Callback_Mutex_Object_Name"},
                                         AbandonedLock{"OpenAndClose", "DllMainMutexObjextName"}),
                         [](const testing::TestParamInfo<AbandonedLock>& info) { return std::string(info.param.held); });

// A host thread that suspends the monitor from within a removal callback and ends: the monitor, taking the
// table back after the callback, owns it and gives it back at the end of its pass.
TEST_F(DeviceLayer, ASuspensionThatEndsWithItsThreadInARemovalCallbackLeavesTheTableFree)
{
    auto image = Card(0x99990003);
    auto reader = Map(*image, 'M');
    ASSERT_TRUE(reader);
    ASSERT_EQ(open_(), 1);
    ASSERT_TRUE(events_.Await(1));
    static int (*suspend)() = nullptr;
    suspend = suspend_;
    const auto onEvent = [](uint32_t device, uint32_t event, uint32_t drive, uintptr_t user) {
        if (event == kCardRemoved)
            std::thread([] { suspend(); }).join();
        Events::Callback(device, event, drive, user);
    };
    ASSERT_EQ(device_->RegisterCallback(onEvent, reinterpret_cast<uintptr_t>(&events_)), 0u);

    reader->SetPresent(false);
    Poll();
    ASSERT_TRUE(events_.Await(2));
    EXPECT_EQ(Event(1), std::make_pair(uint32_t(kCardRemoved), Drive('M')));
    uint32_t n = 99;
    ASSERT_TRUE(CountOnAnotherThread(&n)) << "the monitor keeps the table";
    EXPECT_TRUE(CountComesTo(0)) << "the monitor never emptied the slot";
}

} // namespace
