// The speakers' volume over the simulated mixer: what each read and write gives, writes, and shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/controller/mixer_volume.h"
#include "platform/mixer/mixer.h"
#include "tests/app_controller/string_library.h"

namespace {

using controller_test::ShownBox;
using controller_test::TakeShownBoxes;
using platform::mixer::SimulatedMixerDevice;
using platform::mixer::SimulatedMixerLine;
using platform::mixer::SimulatedMixerOptions;

// AddGlobalTestEnvironment takes ownership of the object and must run before RUN_ALL_TESTS, which
// the initialiser of a namespace-scope variable ensures. GoogleTest deletes the object itself, so
// nothing here may delete it.
const auto* const g_strings = ::testing::AddGlobalTestEnvironment(new controller_test::StringLibrary);

const std::string kNoVolumeControl = "スピーカーの音量を調整できません。";
const std::string kSpeakersMissing = "スピーカーのオーディオミキサーラインにエラーがあります。 コンポーネントが見つかりません";

SimulatedMixerLine WaveInLine()
{
    SimulatedMixerLine line;
    line.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    line.name = "Recording";
    return line;
}

class MixerVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mixer state is per process, not per object, so it is cleared before and after each
        // test. Emptying the shown boxes last means that a test sees only the boxes it caused.
        CMixerVolume::ResetProcessState();
        platform::mixer::UseSimulatedMixer();
        TakeShownBoxes();
    }
    void TearDown() override { CMixerVolume::ResetProcessState(); }

    // Reads the simulated device directly, one value per channel, so that a write is checked
    // without going through CMixerVolume's own read.
    static std::vector<DWORD> SpeakersVolume(size_t line = 0)
    {
        return platform::mixer::test::SimulatedMixer().devices[0].lines[line].volume;
    }
};

// One mixer set-up, given as a change to the default options, with the result of one read followed
// by one write on the same CMixerVolume. A read of -1 goes with speakers that gave no value; no
// mixer device at all reads 0.
struct VolumeCase {
    const char* name;
    std::function<void(SimulatedMixerOptions&)> mixer;
    int read;
    std::vector<ShownBox> readShows;
    std::vector<DWORD> afterWrite;  // of line 0 after writing 20000
    std::vector<ShownBox> writeShows;
};

TEST_F(MixerVolume, ReadAndWriteByTheMixersLines)
{
    // The value both channels hold before a write, which the first case also reads back as 0x8000.
    // A failed write must leave exactly this.
    const std::vector<DWORD> untouched{0x8000, 0x8000};
    const std::vector<DWORD> written{20000, 20000};
    const VolumeCase table[] = {
        {"speakers with a volume control", [](SimulatedMixerOptions&) {}, 0x8000, {}, written, {}},
        {"no mixer device", [](SimulatedMixerOptions& o) { o.devices.clear(); }, 0, {}, {}, {}},
        {"speakers without a volume control",
         [](SimulatedMixerOptions& o) { o.devices[0].lines[0].hasVolume = false; }, -1, {{false, kNoVolumeControl}},
         untouched, {{false, kNoVolumeControl}}},
        {"speakers without any control",
         [](SimulatedMixerOptions& o) { o.devices[0].lines[0].hasVolume = o.devices[0].lines[0].hasMute = false; }, -1,
         {}, untouched, {}},
        {"a disabled volume control", [](SimulatedMixerOptions& o) { o.devices[0].lines[0].volumeDisabled = true; }, -1,
         {{false, "(ctrlid=00000001h) は無効です"}}, untouched, {{false, "(ctrlid=00000001h) は無効です"}}},
        {"no speakers line", [](SimulatedMixerOptions& o) { o.devices[0].lines[0] = WaveInLine(); }, -1, {}, untouched, {}},
        {"a destination that fails before the speakers",
         [](SimulatedMixerOptions& o) {
             // The insertion moves the speakers from index 0 to index 1, so lines[0] on the next
             // line is the recording line. Setting the error before the insertion would put it on
             // the speakers instead.
             o.devices[0].lines.insert(o.devices[0].lines.begin(), WaveInLine());
             o.devices[0].lines[0].lineInfoError = MMSYSERR_NODRIVER;
         },
         0x8000, {{false, "mixerGetLineInfo(dst=0) failed.  rc=6!"}}, written,
         {{false, "mixerGetLineInfo(dst=0) failed.  rc=6!"}}},
        {"the speakers line by id fails",
         [](SimulatedMixerOptions& o) { o.devices[0].lines[0].lineInfoByIdError = MMSYSERR_ERROR; }, -1,
         {{false, "mixerGetLineInfo(lineid=00000000h) failed.  rc=1!"}}, untouched,
         {{false, "mixerGetLineInfo(lineid=00000000h) failed.  rc=1!"}}},
        {"the line's controls fail", [](SimulatedMixerOptions& o) { o.lineControlsError = MMSYSERR_NOMEM; }, -1,
         {{false, "mixerGetLineControls(ctrlid=00000000h) failed.  rc=7!"}}, untouched,
         {{false, "mixerGetLineControls(ctrlid=00000000h) failed.  rc=7!"}}},
        {"reading the value fails", [](SimulatedMixerOptions& o) { o.getDetailsError = MMSYSERR_ERROR; }, -1, {},
         untouched, {}},
        {"writing the value fails", [](SimulatedMixerOptions& o) { o.setDetailsError = MMSYSERR_NOTENABLED; }, 0x8000, {},
         untouched, {{false, "mixerSetControlDetails(ctrlid=00000001h) failed.  rc=3!"}}},
    };
    for (const VolumeCase& c : table) {
        SCOPED_TRACE(c.name);
        // A case must not inherit what the one before it reported, as some messages are held back
        // after the first showing.
        CMixerVolume::ResetProcessState();
        SimulatedMixerOptions options;
        c.mixer(options);
        platform::mixer::UseSimulatedMixer(options);
        // The speakers are the last line in every set-up that has them: index 0 with one line,
        // index 1 after the insertion. Without a device there is no devices[0] to ask.
        const size_t speakers = options.devices.empty() ? 0 : options.devices[0].lines.size() - 1;
        CMixerVolume volume;
        // Construction shows nothing in any of these set-ups, even with no device, so the boxes
        // that follow belong to the read or to the write.
        EXPECT_EQ(TakeShownBoxes(), std::vector<ShownBox>{});
        EXPECT_EQ(volume.GetSpeakerVolume(0), c.read);
        EXPECT_EQ(TakeShownBoxes(), c.readShows);
        volume.SetSpeakerVolume(20000, 0);
        EXPECT_EQ(TakeShownBoxes(), c.writeShows);
        if (!options.devices.empty()) {
            EXPECT_EQ(SpeakersVolume(speakers), c.afterWrite);
        }
        EXPECT_EQ(volume.Close(), 0u);
        // Checked inside the loop, so a handle left open is reported under the case that left it.
        EXPECT_EQ(platform::mixer::test::OpenMixerHandles(), 0);
    }
}

TEST_F(MixerVolume, AMixerThatCannotBeOpenedIsReportedOnce)
{
    SimulatedMixerOptions options;
    options.openError = MMSYSERR_ALLOCATED;
    platform::mixer::UseSimulatedMixer(options);
    CMixerVolume volume;
    // An open error is shown by the constructor itself, unlike the table's errors, which appear at
    // the first read or write. Close still returns 0 although nothing was opened.
    EXPECT_EQ(TakeShownBoxes(), (std::vector<ShownBox>{{false, "ミキサーを開けませんでした。"}}));
    EXPECT_EQ(volume.Close(), 0u);
    EXPECT_EQ(platform::mixer::test::OpenMixerHandles(), 0);
}

TEST_F(MixerVolume, SpeakersThatGoAwayAfterAWriteAreReportedOnce)
{
    CMixerVolume volume;
    // This successful write arms the report; the last test makes the same failing write without it
    // and gets no box.
    volume.SetSpeakerVolume(1000, 0);
    auto presence = [](bool present) {
        platform::mixer::test::UpdateSimulatedMixer([present](SimulatedMixerOptions& o) { o.devices[0].lines[0].present = present; });
    };
    presence(false);
    EXPECT_EQ(volume.GetSpeakerVolume(0), -1);
    volume.SetSpeakerVolume(2000, 0);
    // The boxes are taken after both the failing read and the failing write, so one box has to
    // cover the two.
    EXPECT_EQ(TakeShownBoxes(), (std::vector<ShownBox>{{false, kSpeakersMissing}}));
    volume.SetSpeakerVolume(3000, 0);
    volume.SetSpeakerVolume(4000, 0);
    EXPECT_EQ(TakeShownBoxes(), std::vector<ShownBox>{});
    // Back again: a write arms the report once more.
    presence(true);
    volume.SetSpeakerVolume(5000, 0);
    EXPECT_EQ(SpeakersVolume(), (std::vector<DWORD>{5000, 5000}));
    presence(false);
    // The write of 5000 succeeded and armed the report again, so these two failures give one new
    // box between them, not none and not two.
    volume.SetSpeakerVolume(6000, 0);
    volume.SetSpeakerVolume(7000, 0);
    EXPECT_EQ(TakeShownBoxes(), (std::vector<ShownBox>{{false, kSpeakersMissing}}));
    EXPECT_EQ(volume.Close(), MMSYSERR_NOERROR);
}

TEST_F(MixerVolume, WithoutAWriteTheMissingSpeakersStaySilent)
{
    CMixerVolume volume;
    platform::mixer::test::UpdateSimulatedMixer([](SimulatedMixerOptions& o) { o.devices[0].lines[0].present = false; });
    // A failing write does not arm the report by itself, so this one stays silent.
    volume.SetSpeakerVolume(2000, 0);
    EXPECT_EQ(TakeShownBoxes(), std::vector<ShownBox>{});
    volume.Close();
}

}  // namespace
