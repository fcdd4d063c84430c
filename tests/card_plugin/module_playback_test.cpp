// A card track played by the stream processor's card play graph through the real Halyard.so: the module
// finds the card in its reader, prepares it and takes a title through its own transfer table; the card
// track unit then plays the track through the module's track reader, and what the simulated device
// plays is what the system's decoder makes of the same frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_device.h"
#include "platform/drives/drives.h"
#include "platform/loader/loader.h"
#include "platform/scsi/scsi_devices.h"
#include "tests/card_plugin/device_events.h"
#include "tests/card_plugin/module_transfer.h"
#include "tests/card_plugin/reference_audio.h"
#include "tests/card_plugin/test_package.h"
#include "tests/platform/fat/card_image.h"
#include "tests/stream/simulated_playback.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scope_end.h"
#include "tests/support/temp_folder.h"

namespace cardplug_test {
namespace {

constexpr char kPlaybackLetter = 'N'; // drive 14

class ModulePlayback : public playback_test::SimulatedPlayback {
protected:
    ModulePlayback() : SimulatedPlayback(kGraphSdCardPlay) {}

    // Asks the loaded module for one of its control tables. The template argument only sets the
    // type of the cast, so the caller must pair it with the right selector. A missing export or a
    // refused request records a failure and is not called through; the caller then gets the table
    // pointer as the module left it, null if untouched.
    template <class Table>
    const Table* TableOf(ControlInterfaceSelector selector)
    {
        auto get = reinterpret_cast<int (*)(int, const SCS_Identifier*, void**)>(
            GetProcAddress(module_, "SCS_GetControlInterface"));
        uint8_t id[16];
        MakeControlInterfaceId(selector, id);
        const SCS_Identifier record{16, 16, id, 0};
        void* table = nullptr;
        EXPECT_TRUE(get != nullptr && get(0, &record, &table) == 1);
        return static_cast<const Table*>(table);
    }

    HMODULE module_ = nullptr;
};

TEST_F(ModulePlayback, ACardTrackPlaysThroughTheModulesTrackReaderAsTheDecoderDecodesIt)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    test_support::TempFolder folder("card-module-playback");
    const std::string aac = folder.File("a.aac");
    // Two seconds of a 550 Hz stereo tone as MPEG-2 AAC-LC in ADTS frames. Perceptual noise
    // substitution is switched off because it is an MPEG-4 tool.
    ASSERT_TRUE(test_support::RunQuietly(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=550:duration=2:sample_rate=44100 -ac 2 "
        "-c:a aac -profile:a mpeg2_aac_low -aac_pns 0 -b:a 128k -f adts -write_mpeg2 1 " + aac));
    const auto frames = Frames(ReadHostFile(aac), true);
    // At 1024 samples a frame, 88200 samples make about 87 frames, so more than 50 shows that the
    // encoder did not stop early.
    ASSERT_GT(frames.size(), 50u);
    const std::vector<uint8_t> expected = ReferencePcm(frames, true);
    TestPackage package;
    package.packageId[31] = 0x42;
    TestTrack track;
    track.id = "T0";
    track.name = "Tone";
    for (const auto& f : frames)
        track.audio.insert(track.audio.end(), f.begin(), f.end());
    track.durationMs = 2000;
    package.tracks.push_back(track);

    platform::drives::ClearDrives();
    fat_test::CardImage image(16, 8 * 1024, "CARD");
    auto reader = image.MapAs(kPlaybackLetter);
    ASSERT_NE(reader, nullptr);
    module_ = LoadLibraryA("Halyard.so");
    ASSERT_NE(module_, nullptr);
    auto open = reinterpret_cast<int (*)()>(GetProcAddress(module_, "PDLCM_Open"));
    auto close = reinterpret_cast<int (*)()>(GetProcAddress(module_, "PDLCM_Close"));
    ASSERT_TRUE(open && close);
    const auto* device = TableOf<DeviceControlInterface>(kDeviceControlSelector);
    const auto* catalog = TableOf<CatalogControlInterface>(kCatalogControlSelector);
    const auto* trackReader = TableOf<TrackReaderControlInterface>(kTrackReaderControlSelector);
    DeviceEvents events;
    // Runs on every way out, including a failed ASSERT, which returns from the test at once. The
    // order matters: the engine goes first because it plays through the module's tables, the
    // callback is withdrawn while events still exists, and the library is unloaded only after the
    // last call into it.
    const test_support::ScopeEnd cleanup([&] {
        engine_.reset(); // closes the card track
        if (device != nullptr)
            device->RegisterCallback(nullptr, 0);
        close();
        FreeLibrary(module_);
        platform::drives::ClearDrives();
        scsi::DetachDisk(kPlaybackLetter);
    });
    // Checked only once the cleanup is in place, so that a missing table still gets the module
    // closed and unloaded.
    ASSERT_TRUE(device && catalog && trackReader);
    // The callback is registered before the module is opened, so that an event raised during
    // opening is not missed.
    ASSERT_EQ(device->RegisterCallback(&DeviceEvents::Callback, reinterpret_cast<uintptr_t>(&events)), 0u);
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(events.WaitFor(1));
    PD_DeviceInfo* info = nullptr;
    // Tries device numbers 1 to 10 and stops at the first that answers. info is set back to null
    // after a failed call, so that only a successful one ends the loop.
    for (uint32_t n = 1; n <= 10 && info == nullptr; ++n) {
        if (device->GetDeviceInfo(n, &info) != 0)
            info = nullptr;
    }
    ASSERT_NE(info, nullptr);
    // Drives count from A as 1: 'N' is 78 and '@' is 64, which gives 14.
    EXPECT_EQ(info->drive, uint32_t(kPlaybackLetter - '@'));
    ASSERT_EQ(device->InitializeAudioCard(info), 0u);
    PD_Handle catalogue = nullptr;
    ASSERT_EQ(catalog->GetCatalog(info, &catalogue), 0u);
    ASSERT_EQ(TransferFirstTrack(*TableOf<TransferControlInterface>(kTransferControlSelector), catalogue, package),
              0u);
    PD_Handle cardTrack = nullptr;
    ASSERT_EQ(catalog->GetPlaylistTrack(catalogue, 1, &cardTrack), 0u);
    // The file system is checked before playback, so damage done by the transfer is reported on
    // its own and not as a playback fault.
    const auto fsck = image.Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

    int start = 0, bits = 16, channels = 2, rate = 44100;
    // Each ID belongs to the value at the same index. The track handle and the two tables are
    // passed as the pointers they are, the numbers by address.
    const int ids[] = {800, 801, 802, 804, 805, 806, 807};
    void* values[] = {cardTrack, &start, const_cast<TrackReaderControlInterface*>(trackReader),
                      const_cast<CatalogControlInterface*>(catalog), &bits, &channels, &rate};
    ASSERT_EQ(engine_->SetParam(7, ids, values), 0);
    ASSERT_EQ(engine_->Open(), 0);
    ASSERT_EQ(engine_->Start(), 0);
    std::vector<uint8_t> played;
    // The condition also collects the played bytes each time it is evaluated, taking them before
    // it looks for the finished status.
    ASSERT_TRUE(PlayUntil([&] {
        auto more = platform::wave::test::TakePlayedBytes();
        played.insert(played.end(), more.begin(), more.end());
        return owner_.Seen(kAspuStatusFinished);
    }));
    // Picks up what was played between the last take and the finished status; without it the end
    // of the track could be lost.
    auto rest = platform::wave::test::TakePlayedBytes();
    played.insert(played.end(), rest.begin(), rest.end());
    // The sizes are compared separately because the next check, which spares the log a dump of
    // both buffers, says nothing about how they differ.
    EXPECT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected) << "the card track plays as the decoder decodes its frames";
    {
        std::lock_guard<std::mutex> guard(owner_.lock);
        EXPECT_TRUE(owner_.errors.empty());
    }
    // The track has to be closed while the module is still open. The cleanup's own reset then
    // finds nothing left to do.
    engine_.reset(); // closes the card track
    ASSERT_EQ(close(), 1);
}

} // namespace
} // namespace cardplug_test
