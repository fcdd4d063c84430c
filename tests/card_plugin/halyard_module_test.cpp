// Halyard.so as a host sees it: loaded through the layer's loader, the device layer opened, a card in a
// simulated reader on a letter other than the first found by the monitor and announced, its status,
// its removal, and no callback after the close.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "card/access/quayside.h"
#include "card_device.h"
#include "little_endian.h"
#include "platform/drives/drives.h"
#include "platform/fat/card_drive.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/wait.h"
#include "platform/loader/loader.h"
#include "platform/ole/ole.h"
#include "platform/scsi/scsi_devices.h"
#include "tests/card_plugin/device_events.h"
#include "tests/card_plugin/module_transfer.h"
#include "tests/card_plugin/test_package.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scope_end.h"
#include "tests/support/temp_folder.h"

namespace {

using Events = cardplug_test::DeviceEvents;

template <class F>
F Proc(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

TEST(HalyardModule, HostFindsACardOnAnyLetterAndHearsNothingAfterClose)
{
    platform::clock::UseManualClock();
    platform::drives::ClearDrives();
    fat_test::CardImage image(16, 8 * 1024, "CARD");
    constexpr char kLetter = 'K'; // drive number 11
    auto reader = image.MapAs(kLetter);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(GetDriveTypeA("K:\\"), UINT(DRIVE_REMOVABLE));

    HMODULE module = LoadLibraryA("Halyard.so");
    ASSERT_NE(module, nullptr);
    auto open = Proc<int (*)()>(module, "PDLCM_Open");
    auto close = Proc<int (*)()>(module, "PDLCM_Close");
    auto count = Proc<int (*)(uint32_t*)>(module, "PD_GetDeviceCount");
    auto list = Proc<int (*)(uint32_t, uint32_t*)>(module, "PD_GetDeviceList");
    auto get = Proc<int (*)(int, const SCS_Identifier*, void**)>(module, "SCS_GetControlInterface");
    Events events;
    const DeviceControlInterface* device = nullptr;
    const test_support::ScopeEnd cleanup([&] {
        if (device != nullptr)
            device->RegisterCallback(nullptr, 0);
        if (close != nullptr)
            close();
        FreeLibrary(module);
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
        platform::clock::UseRealClock();
    });
    ASSERT_TRUE(open && close && count && list && get);
    auto attach = Proc<int (*)(const SCS_Identifier*, uint32_t, uint32_t, uint32_t*)>(module, "SCS_Attach");
    auto listDevices = Proc<int (*)(SCS_DeviceList**)>(module, "SCS_ListDevices");
    auto freeDevices = Proc<void (*)(SCS_DeviceList*)>(module, "SCS_FreeDeviceList");
    ASSERT_TRUE(attach && listDevices && freeDevices);
    EXPECT_EQ(listDevices(nullptr), -4);
    SCS_DeviceList* devices = nullptr;
    ASSERT_EQ(listDevices(&devices), 1); // the layer is not open: no card yet
    EXPECT_EQ(devices->size, 16u);
    EXPECT_EQ(devices->count, 0u);
    EXPECT_EQ(devices->entries, nullptr);
    freeDevices(devices);
    uint8_t slotId[16];
    MakeControlInterfaceId(kTransferControlSelector, slotId);
    slotId[3] = 0x54;
    SCS_Identifier slotRecord{16, 16, slotId, 0};
    uint32_t attached = 0;
    EXPECT_EQ(attach(&slotRecord, 0, 0, &attached), 1); // slot 4, no card in it
    EXPECT_EQ(attached, 5u);
    slotRecord.id = nullptr;
    EXPECT_EQ(attach(&slotRecord, 0, 0, &attached), -4);

    uint8_t id[16];
    MakeControlInterfaceId(kDeviceControlSelector, id);
    SCS_Identifier record{16, 15, id, 0};
    void* table = nullptr;
    EXPECT_EQ(get(0, &record, &table), 0); // 15 bytes select nothing
    record.idLength = 16;
    ASSERT_EQ(get(0, &record, &table), 1);
    device = static_cast<const DeviceControlInterface*>(table);
    ASSERT_EQ(device->RegisterCallback(&Events::Callback, reinterpret_cast<uintptr_t>(&events)), 0u);

    ASSERT_EQ(open(), 1);
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(events.WaitFor(1));
    {
        std::lock_guard lock(events.m);
        EXPECT_EQ(events.seen[0], std::make_pair(uint32_t(kCardArrived), uint32_t(kLetter - '@')));
    }
    uint32_t n = 0;
    ASSERT_EQ(count(&n), 0);
    ASSERT_EQ(n, 1u);
    uint32_t numbers[2] = {};
    EXPECT_EQ(list(2, numbers), int(kPdCountMismatch));
    ASSERT_EQ(list(1, numbers), 0);
    // The list of devices names the same slot, with an identifier that attaches to it.
    ASSERT_EQ(listDevices(&devices), 1);
    ASSERT_EQ(devices->count, 1u);
    const SCS_DeviceEntry& entry = devices->entries[0];
    EXPECT_EQ(entry.size, kDeviceEntrySize);
    EXPECT_EQ(*entry.deviceNumber, numbers[0]);
    EXPECT_EQ(entry.device.idLength, 16u);
    EXPECT_EQ(entry.device.id[3], 0x50 + numbers[0] - 1);
    EXPECT_EQ(entry.empty1.idLength, 0u);
    EXPECT_EQ(entry.empty2.id, nullptr);
    EXPECT_EQ(entry.text1[0] | entry.text1[255] | entry.text2[255], 0);
    EXPECT_EQ(attach(&entry.device, 0, 0, &attached), 1);
    EXPECT_EQ(attached, numbers[0]);
    freeDevices(devices);
    PD_DeviceInfo* info = nullptr;
    ASSERT_EQ(device->GetDeviceInfo(numbers[0], &info), 0u);
    EXPECT_EQ(info->drive, uint32_t(kLetter - '@'));
    EXPECT_EQ(device->GetDeviceInfo(10, &info), uint32_t(kPdNoCard)); // slot 10 exists, holds no card
    EXPECT_EQ(device->GetDeviceInfo(11, &info), uint32_t(kPdBadDevice));
    ASSERT_EQ(device->GetDeviceInfo(numbers[0], &info), 0u);
    PD_DeviceStatus status{};
    ASSERT_EQ(device->GetDeviceStatus(info, &status), 0u);
    EXPECT_EQ(status.slotInUse, 1);
    EXPECT_EQ(status.drive, uint32_t(kLetter - '@'));
    EXPECT_EQ(status.sdAudioReady, 0); // no SD_AUDIO yet
    EXPECT_EQ(status.totalBytes > 0, true);
    ASSERT_EQ(device->InitializeAudioCard(info), 0u);
    ASSERT_EQ(device->GetDeviceStatus(info, &status), 0u);
    EXPECT_EQ(status.sdAudioReady, 1);
    const auto listing = image.Mtools("mdir", {"-a", "::/SD_AUDIO"});
    EXPECT_NE(listing.output.find("SD_AUDIO PLM"), std::string::npos) << listing.output;

    // The card leaves: one removal event.
    reader->SetPresent(false);
    ASSERT_TRUE(events.WaitFor(2));
    {
        std::lock_guard lock(events.m);
        EXPECT_EQ(events.seen[1], std::make_pair(uint32_t(kCardRemoved), uint32_t(kLetter - '@')));
    }
    // Back in, then the layer closes: nothing is heard afterwards.
    reader->SetPresent(true);
    ASSERT_TRUE(events.WaitFor(3));
    ASSERT_EQ(close(), 1);
    size_t before = 0;
    {
        std::lock_guard lock(events.m);
        before = events.seen.size();
    }
    platform::clock::Advance(5000);
    {
        std::lock_guard lock(events.m);
        EXPECT_EQ(events.seen.size(), before);
    }
}

// A host registered its callback and unloaded the module without the layer ever open (its open failed,
// say). Loaded again by a host that registers nothing, the module announces a card to nobody: the first
// host's callback went with the module, although the module's image may have stayed mapped. In a process
// of its own, where no stream processor left from another case holds the module. Exit codes name the
// step that went wrong; 1: the first host heard the card.
int ReloadWithoutTheFirstHost(const std::vector<std::string>&)
{
    platform::clock::UseManualClock();
    platform::drives::ClearDrives();
    fat_test::CardImage image(16, 8 * 1024, "CARD");
    constexpr char kLetter = 'S';
    auto reader = image.MapAs(kLetter);
    if (reader == nullptr)
        return 2;
    uint8_t id[16];
    MakeControlInterfaceId(kDeviceControlSelector, id);
    const SCS_Identifier record{16, 16, id, 0};
    Events events;
    HMODULE module = LoadLibraryA("Halyard.so");
    if (module == nullptr)
        return 3;
    auto get = Proc<int (*)(int, const SCS_Identifier*, void**)>(module, "SCS_GetControlInterface");
    void* table = nullptr;
    if (get == nullptr || get(0, &record, &table) != 1 ||
        static_cast<const DeviceControlInterface*>(table)->RegisterCallback(
            &Events::Callback, reinterpret_cast<uintptr_t>(&events)) != 0)
        return 4;
    FreeLibrary(module);

    module = LoadLibraryA("Halyard.so");
    if (module == nullptr)
        return 5;
    auto open = Proc<int (*)()>(module, "PDLCM_Open");
    auto close = Proc<int (*)()>(module, "PDLCM_Close");
    auto count = Proc<int (*)(uint32_t*)>(module, "PD_GetDeviceCount");
    // The monitor holds the callback mutex through a whole pass, the announcement of what it registered
    // included: taking the mutex after a pass registered the card waits for that announcement.
    HANDLE callbackMutex = CreateMutexA(nullptr, FALSE, "Callback_Mutex_Object_Name");
    const test_support::ScopeEnd cleanup([&] {
        if (close != nullptr)
            close();
        CloseHandle(callbackMutex);
        FreeLibrary(module);
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
    });
    if (!open || !close || !count || !callbackMutex || open() != 1)
        return 6;
    const auto passDone = [&] {
        WaitForSingleObject(callbackMutex, INFINITE);
        ReleaseMutex(callbackMutex);
    };
    uint32_t n = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120); // only a hang guard
    while (n == 0 && std::chrono::steady_clock::now() < limit) {
        platform::clock::Advance(1000);
        passDone();
        if (count(&n) != 0)
            return 7;
    }
    if (n != 1)
        return 8;
    passDone();
    return events.Count() == 0 ? 0 : 1;
}

const test_support::ChildRoleRegistrar kReloadRole("reload-without-first-host", ReloadWithoutTheFirstHost);

TEST(HalyardModule, AHostsCallbackGoesWithTheModule)
{
    EXPECT_EQ(test_support::RunChild("reload-without-first-host", {}), 0);
}

} // namespace

namespace {

// The stream processor forwards its device ordinals to this module: a host that only knows the stream
// processor opens the device layer, hears the card arrive, prepares it and edits its catalogue.
TEST(HalyardModule, StreamProcessorForwardsItsDeviceOrdinalsToThisModule)
{
    platform::clock::UseManualClock();
    platform::drives::ClearDrives();
    fat_test::CardImage image(16, 8 * 1024, "CARD");
    constexpr char kLetter = 'M'; // drive number 13
    auto reader = image.MapAs(kLetter);
    ASSERT_NE(reader, nullptr);
    platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
    HMODULE stream = LoadLibraryA("OV004.dll");
    ASSERT_NE(stream, nullptr);
    Events events;
    const DeviceControlInterface* device = nullptr;
    int (*closeLayer)(bool) = nullptr;
    const test_support::ScopeEnd cleanup([&] {
        if (device != nullptr)
            device->RegisterCallback(nullptr, 0);
        if (closeLayer != nullptr)
            closeLayer(false);
        FreeLibrary(stream);
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
        platform::clock::UseRealClock();
    });
    auto ordinal = [&](int n) { return GetProcAddress(stream, MAKEINTRESOURCEA(n)); };
    auto getList = reinterpret_cast<HRESULT (*)(int, int*)>(ordinal(70));
    auto getCount = reinterpret_cast<HRESULT (*)(int*)>(ordinal(71));
    auto openLayer = reinterpret_cast<int (*)(bool)>(ordinal(72));
    closeLayer = reinterpret_cast<int (*)(bool)>(ordinal(73));
    auto isOpen = reinterpret_cast<HRESULT (*)(int*)>(ordinal(74));
    using GetTable = int (*)(int, void**);
    auto deviceTable = reinterpret_cast<GetTable>(ordinal(80));
    auto transferTable = reinterpret_cast<GetTable>(ordinal(81));
    auto catalogTable = reinterpret_cast<GetTable>(ordinal(82));
    auto extrasTable = reinterpret_cast<GetTable>(ordinal(83));
    ASSERT_TRUE(getList && getCount && openLayer && closeLayer && isOpen && deviceTable && transferTable &&
                catalogTable && extrasTable);

    void* table = nullptr;
    ASSERT_EQ(deviceTable(0, &table), 1);
    device = static_cast<const DeviceControlInterface*>(table);
    ASSERT_EQ(transferTable(0, &table), 1);
    EXPECT_NE(static_cast<const TransferControlInterface*>(table)->BeginTransfer, nullptr);
    ASSERT_EQ(catalogTable(0, &table), 1);
    const auto* catalog = static_cast<const CatalogControlInterface*>(table);
    ASSERT_EQ(extrasTable(0, &table), 1);
    EXPECT_NE(static_cast<const TrackExtrasControlInterface*>(table)->GetTrackFileCount, nullptr);
    ASSERT_EQ(device->RegisterCallback(&Events::Callback, reinterpret_cast<uintptr_t>(&events)), 0u);

    ASSERT_EQ(openLayer(false), 1);
    int open = 0;
    ASSERT_EQ(isOpen(&open), S_OK);
    EXPECT_EQ(open, 1);
    ASSERT_TRUE(events.WaitFor(1));
    {
        std::lock_guard lock(events.m);
        EXPECT_EQ(events.seen[0], std::make_pair(uint32_t(kCardArrived), uint32_t(kLetter - '@')));
    }
    int count = 0;
    ASSERT_EQ(getCount(&count), S_OK);
    ASSERT_EQ(count, 1);
    int numbers[1] = {};
    ASSERT_EQ(getList(1, numbers), S_OK);
    PD_DeviceInfo* info = nullptr;
    ASSERT_EQ(device->GetDeviceInfo(uint32_t(numbers[0]), &info), 0u);
    EXPECT_EQ(info->drive, uint32_t(kLetter - '@'));
    ASSERT_EQ(device->InitializeAudioCard(info), 0u);
    PD_Handle playlist = nullptr;
    ASSERT_EQ(catalog->CreatePlaylist(info, 1, &playlist), 0u);
    uint32_t playlists = 0;
    ASSERT_EQ(catalog->GetPlaylistCount(info, &playlists), 0u);
    EXPECT_EQ(playlists, 1u);
    const auto fsck = image.Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

    ASSERT_EQ(closeLayer(false), 1);
    size_t before = 0;
    {
        std::lock_guard lock(events.m);
        before = events.seen.size();
    }
    reader->SetPresent(false);
    platform::clock::Advance(5000);
    {
        std::lock_guard lock(events.m);
        EXPECT_EQ(events.seen.size(), before);
    }
}

} // namespace

namespace {

// FormatCard on a card that mkfs.fat formatted without a partition table: the first call lays the
// standard layout onto it and answers 0, the slot takes the new volume's serial and keeps the device, and
// the card is prepared for SD-Audio at once. Formatting and preparing it again answers 0 as well.
TEST(HalyardModule, FormatCardLaysTheStandardLayoutOntoACard)
{
    test_support::TempFolder folder("halyard-format");
    platform::clock::UseManualClock();
    platform::drives::ClearDrives();
    DDSetPlatformClass(DD_PLATFORM_NT5);
    ASSERT_EQ(DDSysInit(), DD_OK); // the host's part, as for PDLCM_OpenWithoutDDInit
    fat_test::CardImage image(16, 16 * 1024, "OLD");
    ASSERT_FALSE(image.FollowPartitionTable()) << "mkfs.fat leaves the card without a partition table";
    constexpr char kLetter = 'R';
    auto reader = image.MapAs(kLetter);
    ASSERT_NE(reader, nullptr);
    HMODULE module = LoadLibraryA("Halyard.so");
    ASSERT_NE(module, nullptr);
    auto open = Proc<int (*)()>(module, "PDLCM_OpenWithoutDDInit");
    auto close = Proc<int (*)()>(module, "PDLCM_CloseWithoutDDFini");
    auto get = Proc<int (*)(int, const SCS_Identifier*, void**)>(module, "SCS_GetControlInterface");
    Events events;
    const DeviceControlInterface* device = nullptr;
    const test_support::ScopeEnd cleanup([&] {
        if (device != nullptr)
            device->RegisterCallback(nullptr, 0);
        if (close != nullptr)
            close();
        FreeLibrary(module);
        DDSysFini();
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
        platform::clock::UseRealClock();
    });
    ASSERT_TRUE(open && close && get);
    uint8_t id[16];
    MakeControlInterfaceId(kDeviceControlSelector, id);
    const SCS_Identifier record{16, 16, id, 0};
    void* table = nullptr;
    ASSERT_EQ(get(0, &record, &table), 1);
    device = static_cast<const DeviceControlInterface*>(table);
    ASSERT_EQ(device->RegisterCallback(&Events::Callback, reinterpret_cast<uintptr_t>(&events)), 0u);
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(events.WaitFor(1));
    const auto infoOfCard = [&] {
        PD_DeviceInfo* info = nullptr;
        for (uint32_t n = 1; n <= 10; ++n) {
            if (device->GetDeviceInfo(n, &info) == 0)
                return info;
        }
        return static_cast<PD_DeviceInfo*>(nullptr);
    };
    PD_DeviceInfo* info = infoOfCard();
    ASSERT_NE(info, nullptr);
    const auto keyIsTheVolumeSerial = [&] {
        DWORD serial = 0;
        if (!GetVolumeInformationA("R:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
            return false;
        uint32_t key = 0;
        std::memcpy(&key, info->cardKey, 4);
        return key == serial;
    };
    ASSERT_EQ(device->FormatCard(info), 0u) << "the card's own layout replaces mkfs.fat's at the first attempt";
    ASSERT_TRUE(image.FollowPartitionTable());
    // The slot took the new serial, which the monitor compares with the volume's: the device stays.
    EXPECT_TRUE(keyIsTheVolumeSerial());
    EXPECT_EQ(infoOfCard(), info);
    ASSERT_EQ(device->InitializeAudioCard(info), 0u) << "the formatted card is prepared at once";
    ASSERT_EQ(device->FormatCard(info), 0u);
    EXPECT_TRUE(keyIsTheVolumeSerial());
    EXPECT_EQ(infoOfCard(), info);
    ASSERT_EQ(device->InitializeAudioCard(info), 0u);

    std::string mbr = fat_test::ReadWholeFile(image.Path()).substr(0, 512);
    const uint32_t hidden = uint32_t(uint8_t(mbr[454])) | uint32_t(uint8_t(mbr[455])) << 8 |
                            uint32_t(uint8_t(mbr[456])) << 16 | uint32_t(uint8_t(mbr[457])) << 24;
    ASSERT_GT(hidden, 0u);
    const std::string partition = image.Path() + "@@" + std::to_string(uint64_t(hidden) * 512);
    const auto listing = fat_test::RunTool({"mdir", "-a", "-i", partition, "::/SD_AUDIO"});
    EXPECT_NE(listing.output.find("SD_AUDIO PLM"), std::string::npos) << listing.output;
    const std::string extracted = folder.File("part.img");
    test_support::RunQuietly("dd if=" + image.Path() + " of=" + extracted + " bs=512 skip=" + std::to_string(hidden) +
                             " status=none");
    const auto fsck = fat_test::RunTool({"fsck.fat", "-n", extracted});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

    ASSERT_EQ(close(), 1);
}

} // namespace

namespace {

void NoFrames(int32_t, uintptr_t, const uint8_t*, uint32_t, uint32_t, uint32_t* consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
}

// A card in a reader on V:, found by the module's monitor and prepared for SD-Audio, with the module's
// tables; a one-track title ready for its transfer table.
class PreparedCard : public testing::Test {
protected:
    static constexpr char kLetter = 'V';

    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::drives::ClearDrives();
        image_ = std::make_unique<fat_test::CardImage>(16, 8 * 1024, "CARD");
        reader_ = image_->MapAs(kLetter);
        ASSERT_NE(reader_, nullptr);
        module_ = LoadLibraryA("Halyard.so");
        ASSERT_NE(module_, nullptr);
        open_ = Proc<int (*)()>(module_, "PDLCM_Open");
        close_ = Proc<int (*)()>(module_, "PDLCM_Close");
        ASSERT_TRUE(open_ && close_);
        device_ = Table<DeviceControlInterface>(kDeviceControlSelector);
        catalog_ = Table<CatalogControlInterface>(kCatalogControlSelector);
        transfer_ = Table<TransferControlInterface>(kTransferControlSelector);
        trackReader_ = Table<TrackReaderControlInterface>(kTrackReaderControlSelector);
        ASSERT_TRUE(device_ && catalog_ && transfer_ && trackReader_);
        ASSERT_EQ(device_->RegisterCallback(&Events::Callback, reinterpret_cast<uintptr_t>(&events_)), 0u);
        ASSERT_EQ(open_(), 1);
        ASSERT_TRUE(events_.WaitFor(1));
        for (uint32_t n = 1; n <= 10 && info_ == nullptr; ++n) {
            if (device_->GetDeviceInfo(n, &info_) != 0)
                info_ = nullptr;
        }
        ASSERT_NE(info_, nullptr);
        ASSERT_EQ(device_->InitializeAudioCard(info_), 0u);
        package_.packageId[31] = 0x51;
        cardplug_test::TestTrack track;
        track.id = "T0";
        track.name = "Tone";
        track.audio = cardplug_test::AdtsFrames(120, 160, 7);
        track.durationMs = 120 * 1024 * 1000 / 44100;
        package_.tracks.push_back(track);
    }
    void TearDown() override
    {
        if (device_ != nullptr)
            device_->RegisterCallback(nullptr, 0);
        if (close_ != nullptr)
            close_();
        if (module_ != nullptr)
            FreeLibrary(module_);
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
        reader_.reset();
        image_.reset();
        platform::clock::UseRealClock();
    }

    template <class T>
    const T* Table(ControlInterfaceSelector selector)
    {
        auto get = Proc<int (*)(int, const SCS_Identifier*, void**)>(module_, "SCS_GetControlInterface");
        uint8_t id[16];
        MakeControlInterfaceId(selector, id);
        const SCS_Identifier record{16, 16, id, 0};
        void* table = nullptr;
        return get != nullptr && get(0, &record, &table) == 1 ? static_cast<const T*>(table) : nullptr;
    }
    // The card's first track, once the title went onto it.
    PD_Handle TransferTrack()
    {
        PD_Handle catalogue = nullptr, track = nullptr;
        if (catalog_->GetCatalog(info_, &catalogue) != 0 ||
            cardplug_test::TransferFirstTrack(*transfer_, catalogue, package_) != 0 ||
            catalog_->GetPlaylistTrack(catalogue, 1, &track) != 0)
            return nullptr;
        return track;
    }
    static std::string CardPath(const std::string& path) { return std::string(1, kLetter) + ":" + path; }
    static bool PutCardFile(const std::string& path, const std::string& content, DWORD attributes)
    {
        HANDLE file = CreateFileA(CardPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        const bool ok = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) != FALSE &&
                        written == content.size();
        return CloseHandle(file) != FALSE && ok && SetFileAttributesA(CardPath(path).c_str(), attributes) != FALSE;
    }

    std::unique_ptr<fat_test::CardImage> image_;
    std::shared_ptr<scsi::SimCardReader> reader_;
    HMODULE module_ = nullptr;
    int (*open_)() = nullptr;
    int (*close_)() = nullptr;
    const DeviceControlInterface* device_ = nullptr;
    const CatalogControlInterface* catalog_ = nullptr;
    const TransferControlInterface* transfer_ = nullptr;
    const TrackReaderControlInterface* trackReader_ = nullptr;
    Events events_;
    PD_DeviceInfo* info_ = nullptr;
    cardplug_test::TestPackage package_;
};

// A card in use prepared again holds what a new card holds: its tracks, playlists and the subfolders
// kept in SD_AUDIO (the text files of the tracks in SD_ADEXT, protected as the card's own files are)
// go, so a track taken to it afterwards finds no text file of an old one. The folder is read-only,
// hidden and archive, as the card's management files are.
TEST_F(PreparedCard, PreparingACardInUseAgainLeavesWhatANewCardHolds)
{
    if (!test_support::HaveTool("mdir") || !test_support::HaveTool("mattrib") || !test_support::HaveTool("fsck.fat"))
        GTEST_SKIP() << "mtools and fsck.fat judge the card";
    const std::vector<std::string> fresh = image_->Tree();
    ASSERT_FALSE(fresh.empty());
    const auto folderAttributes = [&] {
        const auto listed = image_->Mtools("mattrib", {"::/SD_AUDIO"});
        return listed.output.substr(0, listed.output.find("::/"));
    };
    const std::string attributes = folderAttributes();
    EXPECT_NE(attributes.find('A'), std::string::npos) << attributes;
    EXPECT_NE(attributes.find('H'), std::string::npos) << attributes;
    EXPECT_NE(attributes.find('R'), std::string::npos) << attributes;
    EXPECT_EQ(attributes.find('S'), std::string::npos) << attributes;

    ASSERT_NE(TransferTrack(), nullptr);
    PD_Handle playlist = nullptr;
    ASSERT_EQ(catalog_->CreatePlaylist(info_, 1, &playlist), 0u);
    constexpr DWORD kProtected = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(CreateDirectoryA(CardPath("\\SD_AUDIO\\SD_ADEXT").c_str(), nullptr));
    ASSERT_TRUE(PutCardFile("\\SD_AUDIO\\SD_ADEXT\\STKI001.SDT", "text of track 1", kProtected));
    ASSERT_TRUE(PutCardFile("\\SD_AUDIO\\SD_ADEXT\\STKI002.SDT", "text of track 2", FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(CreateDirectoryA(CardPath("\\SD_AUDIO\\SD_ADEXT\\DEEPER").c_str(), nullptr));
    ASSERT_TRUE(PutCardFile("\\SD_AUDIO\\SD_ADEXT\\DEEPER\\NOTE.TXT", "note", FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(SetFileAttributesA(CardPath("\\SD_AUDIO\\SD_ADEXT\\DEEPER").c_str(), kProtected));
    ASSERT_TRUE(SetFileAttributesA(CardPath("\\SD_AUDIO\\SD_ADEXT").c_str(), kProtected));
    ASSERT_NE(image_->Tree(), fresh);

    ASSERT_EQ(device_->InitializeAudioCard(info_), 0u);
    EXPECT_EQ(image_->Tree(), fresh);
    EXPECT_EQ(folderAttributes(), attributes);
    const auto fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    uint32_t playlists = 99;
    ASSERT_EQ(catalog_->GetPlaylistCount(info_, &playlists), 0u);
    EXPECT_EQ(playlists, 0u);

    PD_Handle track = TransferTrack();
    ASSERT_NE(track, nullptr);
    PD_TrackInfo trackInfo{};
    ASSERT_EQ(catalog_->GetTrackInfo(track, &trackInfo), 0u);
    EXPECT_EQ(trackInfo.textFiles, 0) << "the old track's text file feeds the new one";
}

// While a card track is open in the track reader, the device control calls answer 448 and leave the
// card as it is; they run again once it is closed.
TEST_F(PreparedCard, DeviceControlWaitsWhileACardTrackIsOpen)
{
    PD_Handle track = TransferTrack();
    ASSERT_NE(track, nullptr);
    const std::vector<std::string> before = image_->Tree();
    PD_TrackReader* open = nullptr;
    ASSERT_EQ(trackReader_->OpenCardTrack(track, &NoFrames, 0, 0, 0, &open), 0u);
    PD_DeviceStatus status{};
    const struct {
        const char* name;
        std::function<uint32_t()> call;
    } calls[] = {
        {"GetDeviceStatus", [&] { return device_->GetDeviceStatus(info_, &status); }},
        {"InitializeAudioCard", [&] { return device_->InitializeAudioCard(info_); }},
        {"FormatCard", [&] { return device_->FormatCard(info_); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), uint32_t(kPdBusy));
    }
    EXPECT_EQ(status.slotInUse, 0) << "the status is left as it was";
    ASSERT_EQ(trackReader_->CloseCardTrack(open), 0u);
    EXPECT_EQ(image_->Tree(), before);
    ASSERT_EQ(device_->GetDeviceStatus(info_, &status), 0u);
    EXPECT_EQ(status.sdAudioReady, 1);
}

} // namespace

namespace {

// A damaged card whose SD_AUDIO holds a folder entry that points back at SD_AUDIO itself: the folder
// "SD_AUDIO\LOOP" lists SD_AUDIO again, and so on without end. Preparing the card stops descending
// once the path is as long as a path can be, and answers.
TEST_F(PreparedCard, AFolderThatHoldsItselfDoesNotSendThePreparationDownForEver)
{
    ASSERT_TRUE(CreateDirectoryA(CardPath("\\SD_AUDIO\\LOOP").c_str(), nullptr));
    // The directory entry of LOOP, in SD_AUDIO's first cluster, gets SD_AUDIO's first cluster.
    std::string bytes = fat_test::ReadWholeFile(image_->Path());
    const auto* boot = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint32_t reserved = le::Load16(boot + 14);
    const uint32_t fats = boot[16];
    const uint32_t rootEntries = le::Load16(boot + 17);
    const uint32_t perFat = le::Load16(boot + 22);
    const uint32_t perCluster = boot[13];
    const size_t root = size_t(reserved + fats * perFat) * 512;
    const size_t data = root + size_t(rootEntries) * 32;
    const auto entryOf = [&](size_t from, size_t count, const char* name) {
        for (size_t at = from; at < from + count * 32; at += 32) {
            if (bytes.compare(at, 11, name) == 0)
                return at;
        }
        return std::string::npos;
    };
    const size_t folder = entryOf(root, rootEntries, "SD_AUDIO   ");
    ASSERT_NE(folder, std::string::npos);
    const uint16_t cluster = le::Load16(boot + folder + 26);
    const size_t loop = entryOf(data + size_t(cluster - 2) * perCluster * 512, perCluster * 16, "LOOP       ");
    ASSERT_NE(loop, std::string::npos);
    le::Store16(reinterpret_cast<uint8_t*>(bytes.data()) + loop + 26, cluster);
    fat_test::WriteWholeFile(image_->Path(), bytes);
    ASSERT_NE(GetFileAttributesA(CardPath("\\SD_AUDIO\\LOOP\\LOOP\\LOOP\\SD_AUDIO.PLM").c_str()),
              INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(device_->InitializeAudioCard(info_), 0u);
    EXPECT_NE(GetFileAttributesA(CardPath("\\SD_AUDIO\\SD_AUDIO.PLM").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
