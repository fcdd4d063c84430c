// The mixer calls over the simulated mixer (devices, lines with and without a volume control, a disabled
// control, a line that goes away, failing calls), and over ALSA when the machine has a mixer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/loader/lazy_symbols.h"
#include "platform/mixer/mixer.h"

namespace {

using platform::mixer::SimulatedMixerDevice;
using platform::mixer::SimulatedMixerLine;
using platform::mixer::SimulatedMixerOptions;

// The mixer query calls take an HMIXEROBJ, which holds either an open handle or a device number;
// the MIXER_OBJECTF_ flag passed beside it decides which. The cast is therefore only right
// together with MIXER_OBJECTF_HMIXER, as the helpers below pass it.
HMIXEROBJ AsObject(HMIXER mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

// Returns the line by value and the call's result through rc. After a failure the returned struct
// describes no line, so read rc before using any field.
MIXERLINEA LineByDestination(HMIXER mixer, DWORD destination, MMRESULT* rc)
{
    MIXERLINEA line{};
    // The call checks this size: HandlesAndDeviceNumbersAreChecked shows that one byte less is
    // answered with MMSYSERR_INVALPARAM.
    line.cbStruct = sizeof line;
    line.dwDestination = destination;
    *rc = mixerGetLineInfo(AsObject(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION);
    return line;
}

// Only dwLineID and cControls of the line are used, so a caller may pass a struct it filled by
// hand. The count sizes both the buffer and the query, which keeps the two in step.
std::vector<MIXERCONTROLA> AllControls(HMIXER mixer, const MIXERLINEA& line, MMRESULT* rc)
{
    std::vector<MIXERCONTROLA> controls(line.cControls);
    MIXERLINECONTROLSA query{};
    query.cbStruct = sizeof query;
    query.dwLineID = line.dwLineID;
    query.cControls = line.cControls;
    // The size of one array element, not of the whole buffer.
    query.cbmxctrl = sizeof(MIXERCONTROLA);
    query.pamxctrl = controls.data();
    *rc = mixerGetLineControls(AsObject(mixer), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL);
    return controls;
}

// Reads or writes one control. The number of values becomes the channel count: one value addresses
// all channels uniformly, two address the channels of a stereo line separately. A read overwrites
// the values in place, so the vector must already have the wanted size.
MMRESULT Details(HMIXER mixer, DWORD controlId, std::vector<DWORD>& values, bool set)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = static_cast<DWORD>(values.size());
    // MIXERCONTROLDETAILS_UNSIGNED holds a single DWORD, which is why a plain vector of DWORD can
    // serve as the details array.
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    details.paDetails = values.data();
    return set ? mixerSetControlDetails(AsObject(mixer), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE)
               : mixerGetControlDetails(AsObject(mixer), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
}

// Starts each test on a fresh default simulated mixer and ends it by checking that no handle
// stayed open. Tests that need other devices install their own options over the default before
// opening.
class SimulatedMixer : public ::testing::Test {
protected:
    void SetUp() override { platform::mixer::UseSimulatedMixer(); }
    void TearDown() override
    {
        // A test that closes mixer_ itself has to set it back to null, otherwise it is closed a
        // second time here.
        if (mixer_)
            mixerClose(mixer_);
        // Counts handles kept in a test's local variables too; those are not closed here, so each
        // test must close its own.
        EXPECT_EQ(platform::mixer::test::OpenMixerHandles(), 0);
    }
    void Open()
    {
        ASSERT_EQ(mixerOpen(&mixer_, 0, 0, 0, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
        ASSERT_NE(mixer_, nullptr);
    }
    HMIXER mixer_ = nullptr;
};

TEST_F(SimulatedMixer, TheDefaultDeviceHasASpeakersLineWithMuteAndVolume)
{
    EXPECT_EQ(mixerGetNumDevs(), 1u);
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.cDestinations, 1u);
    EXPECT_STREQ(caps.szPname, "Simulated mixer");
    Open();
    MMRESULT rc = 0;
    const MIXERLINEA line = LineByDestination(mixer_, 0, &rc);
    ASSERT_EQ(rc, MMSYSERR_NOERROR);
    EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    EXPECT_EQ(line.cChannels, 2u);
    EXPECT_EQ(line.cControls, 2u);
    EXPECT_EQ(line.Target.dwType, MIXERLINE_TARGETTYPE_WAVEOUT);

    // The line ID from the first query is the key this time, so the two ways of finding a line
    // have to agree.
    MIXERLINEA byId{};
    byId.cbStruct = sizeof byId;
    byId.dwLineID = line.dwLineID;
    ASSERT_EQ(mixerGetLineInfo(AsObject(mixer_), &byId, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
    EXPECT_EQ(byId.dwDestination, 0u);

    const std::vector<MIXERCONTROLA> controls = AllControls(mixer_, line, &rc);
    ASSERT_EQ(rc, MMSYSERR_NOERROR);
    // The order matters to other tests: mute comes first and volume last, so controls.back() is
    // the volume whenever the line has one.
    EXPECT_EQ(controls[0].dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
    EXPECT_EQ(controls[1].dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_EQ(controls[1].Bounds.dwMaximum, 65535u);
    EXPECT_EQ(controls[1].fdwControl & MIXERCONTROL_CONTROLF_DISABLED, 0u);
}

TEST_F(SimulatedMixer, AUniformWriteSetsEveryChannelAndAUniformReadGivesTheFirst)
{
    Open();
    const DWORD volume = 2 * 0 + 1;
    std::vector<DWORD> one{1234};
    ASSERT_EQ(Details(mixer_, volume, one, true), MMSYSERR_NOERROR);
    EXPECT_EQ(platform::mixer::test::SimulatedMixer().devices[0].lines[0].volume, (std::vector<DWORD>{1234, 1234}));

    // Different levels per channel, so that the uniform read below can show which one it returns:
    // 100, the first channel, and not the average of 150.
    std::vector<DWORD> both{100, 200};
    ASSERT_EQ(Details(mixer_, volume, both, true), MMSYSERR_NOERROR);
    std::vector<DWORD> read{0};
    ASSERT_EQ(Details(mixer_, volume, read, false), MMSYSERR_NOERROR);
    EXPECT_EQ(read[0], 100u);
    std::vector<DWORD> readBoth{0, 0};
    ASSERT_EQ(Details(mixer_, volume, readBoth, false), MMSYSERR_NOERROR);
    EXPECT_EQ(readBoth, (std::vector<DWORD>{100, 200}));

    struct Case {
        std::vector<DWORD> values;
        MMRESULT expected;
    };
    // 65536 is one above the control's maximum of 65535 and is refused for its value. Three values
    // are each in range but exceed the line's two channels, so they are refused for their count.
    const Case refused[] = {{{65536}, MIXERR_INVALVALUE}, {{1, 2, 3}, MMSYSERR_INVALPARAM}};
    for (const Case& c : refused) {
        std::vector<DWORD> values = c.values;
        EXPECT_EQ(Details(mixer_, volume, values, true), c.expected) << values.size() << " values";
    }
    // A refused write must change nothing, not even the first two channels of the three-value
    // write.
    EXPECT_EQ(platform::mixer::test::SimulatedMixer().devices[0].lines[0].volume, (std::vector<DWORD>{100, 200}));
}

TEST_F(SimulatedMixer, DevicesAndLinesAsDescribed)
{
    SimulatedMixerLine line{};
    SimulatedMixerLine withoutVolume{};
    withoutVolume.hasVolume = false;
    SimulatedMixerLine withoutControls{};
    withoutControls.hasVolume = withoutControls.hasMute = false;
    SimulatedMixerLine disabled{};
    disabled.volumeDisabled = true;
    SimulatedMixerLine wave{};
    wave.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    wave.channels = 1;
    SimulatedMixerOptions options;
    // A line's position in its device is its destination number: wave is destination 0 of the
    // first device and disabled is destination 2 of the second.
    options.devices = {SimulatedMixerDevice{"first", {wave, line}}, SimulatedMixerDevice{"second", {withoutVolume, withoutControls, disabled}}};
    platform::mixer::UseSimulatedMixer(options);
    EXPECT_EQ(mixerGetNumDevs(), 2u);

    struct Expect {
        UINT device;
        DWORD destination;
        DWORD componentType;
        DWORD channels;
        DWORD controls;
        // The flags of the last control in the list. The row for a line without controls leaves it
        // 0 and it is not compared.
        DWORD lastControlFlags;
    };
    // A line without volume keeps one control, the mute, so the uniform flag seen there is the
    // mute's. A disabled volume still counts as a control, giving two, and differs only in its
    // flag.
    const Expect table[] = {
        {0, 0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 1, 2, 0},
        {0, 1, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, 2, 0},
        {1, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, 1, MIXERCONTROL_CONTROLF_UNIFORM},
        {1, 1, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, 0, 0},
        {1, 2, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, 2, MIXERCONTROL_CONTROLF_DISABLED},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(testing::Message() << "device " << e.device << " destination " << e.destination);
        HMIXER mixer = nullptr;
        ASSERT_EQ(mixerOpen(&mixer, e.device, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
        MMRESULT rc = 0;
        const MIXERLINEA l = LineByDestination(mixer, e.destination, &rc);
        ASSERT_EQ(rc, MMSYSERR_NOERROR);
        EXPECT_EQ(l.dwComponentType, e.componentType);
        EXPECT_EQ(l.cChannels, e.channels);
        EXPECT_EQ(l.cControls, e.controls);
        // back() on an empty vector is undefined, so the line without controls stops at its count.
        if (e.controls > 0) {
            const std::vector<MIXERCONTROLA> controls = AllControls(mixer, l, &rc);
            ASSERT_EQ(rc, MMSYSERR_NOERROR);
            EXPECT_EQ(controls.back().fdwControl, e.lastControlFlags);
        }
        EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    }
    MIXERCAPSA caps{};
    // Two devices are numbered 0 and 1, which makes 2 the first number out of range.
    EXPECT_EQ(mixerGetDevCaps(2, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

TEST_F(SimulatedMixer, ALineThatGoesAwayLeavesTheDestinationsAndItsControlsFail)
{
    Open();
    // Changes the running mixer while mixer_ stays open, so the calls below meet the missing line
    // through a handle that is still valid.
    platform::mixer::test::UpdateSimulatedMixer([](SimulatedMixerOptions& o) { o.devices[0].lines[0].present = false; });
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.cDestinations, 0u);
    MMRESULT rc = 0;
    LineByDestination(mixer_, 0, &rc);
    EXPECT_EQ(rc, MMSYSERR_INVALPARAM);
    // The zeroed dwLineID is the ID of the line that went away. Each way of reaching it has its
    // own error: by destination the number is out of range, by ID the line is invalid, and its
    // volume is an invalid control.
    MIXERLINEA byId{};
    byId.cbStruct = sizeof byId;
    EXPECT_EQ(mixerGetLineInfo(AsObject(mixer_), &byId, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID), MIXERR_INVALLINE);
    std::vector<DWORD> value{0};
    EXPECT_EQ(Details(mixer_, 1, value, false), MIXERR_INVALCONTROL);

    // Once the line is back, the same handle and control ID work again without reopening.
    platform::mixer::test::UpdateSimulatedMixer([](SimulatedMixerOptions& o) { o.devices[0].lines[0].present = true; });
    EXPECT_EQ(Details(mixer_, 1, value, false), MMSYSERR_NOERROR);
}

TEST_F(SimulatedMixer, FailingCallsAnswerTheirError)
{
    // Each row sets one fault and lists the result of every call, so a fault that spreads to
    // another call is noticed as well. A 0 stands for MMSYSERR_NOERROR.
    struct Case {
        const char* name;
        void (*fault)(SimulatedMixerOptions&);
        MMRESULT open, caps, lineInfo, lineInfoById, controls, get, set;
    };
    const Case table[] = {
        {"open", [](SimulatedMixerOptions& o) { o.openError = MMSYSERR_ALLOCATED; }, MMSYSERR_ALLOCATED, 0, 0, 0, 0, 0, 0},
        {"caps", [](SimulatedMixerOptions& o) { o.devCapsError = MMSYSERR_ERROR; }, 0, MMSYSERR_ERROR, 0, 0, 0, 0, 0},
        {"line info", [](SimulatedMixerOptions& o) { o.devices[0].lines[0].lineInfoError = MMSYSERR_NODRIVER; }, 0, 0,
         MMSYSERR_NODRIVER, 0, 0, 0, 0},
        {"line info by id", [](SimulatedMixerOptions& o) { o.devices[0].lines[0].lineInfoByIdError = MIXERR_INVALLINE; },
         0, 0, 0, MIXERR_INVALLINE, 0, 0, 0},
        {"controls", [](SimulatedMixerOptions& o) { o.lineControlsError = MMSYSERR_NOMEM; }, 0, 0, 0, 0, MMSYSERR_NOMEM, 0, 0},
        {"get", [](SimulatedMixerOptions& o) { o.getDetailsError = MMSYSERR_ERROR; }, 0, 0, 0, 0, 0, MMSYSERR_ERROR, 0},
        {"set", [](SimulatedMixerOptions& o) { o.setDetailsError = MMSYSERR_NOTENABLED; }, 0, 0, 0, 0, 0, 0,
         MMSYSERR_NOTENABLED},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        SimulatedMixerOptions options;
        // The fault goes into the options before they are installed, because the first call below
        // is already the open.
        c.fault(options);
        platform::mixer::UseSimulatedMixer(options);
        HMIXER mixer = nullptr;
        EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER), c.open);
        // Lifts the open error so that the "open" row can get a handle and check the remaining
        // calls too.
        platform::mixer::test::UpdateSimulatedMixer([](SimulatedMixerOptions& o) { o.openError = 0; });
        if (!mixer) {
            ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
        }
        MIXERCAPSA caps{};
        EXPECT_EQ(mixerGetDevCaps(0, &caps, sizeof caps), c.caps);
        MMRESULT rc = 0;
        LineByDestination(mixer, 0, &rc);
        EXPECT_EQ(rc, c.lineInfo);
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwLineID = 0;
        EXPECT_EQ(mixerGetLineInfo(AsObject(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID), c.lineInfoById);
        // The count is set by hand because the line queries may be the ones failing in this row;
        // the controls query must not depend on them.
        line.cControls = 2;
        AllControls(mixer, line, &rc);
        EXPECT_EQ(rc, c.controls);
        std::vector<DWORD> value{7};
        EXPECT_EQ(Details(mixer, 1, value, true), c.set);
        EXPECT_EQ(Details(mixer, 1, value, false), c.get);
        EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    }
}

TEST_F(SimulatedMixer, HandlesAndDeviceNumbersAreChecked)
{
    // With no devices at all the open answers MMSYSERR_NODRIVER, while a number past the existing
    // devices answers MMSYSERR_BADDEVICEID.
    SimulatedMixerOptions none;
    none.devices.clear();
    platform::mixer::UseSimulatedMixer(none);
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER), MMSYSERR_NODRIVER);
    EXPECT_EQ(mixer, nullptr);
    platform::mixer::UseSimulatedMixer();
    EXPECT_EQ(mixerOpen(&mixer, 1, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_BADDEVICEID);
    Open();
    EXPECT_EQ(mixerClose(mixer_), MMSYSERR_NOERROR);
    // mixer_ deliberately keeps its old value here, so that a second close and a query both meet a
    // handle that is no longer open.
    EXPECT_EQ(mixerClose(mixer_), MMSYSERR_INVALHANDLE);
    MMRESULT rc = 0;
    LineByDestination(mixer_, 0, &rc);
    EXPECT_EQ(rc, MMSYSERR_INVALHANDLE);
    mixer_ = nullptr;
    // A device number in place of a handle.
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    // Under MIXER_OBJECTF_MIXER the null object is read as device number 0, and the zeroed struct
    // asks for destination 0.
    EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
    line.cbStruct = sizeof line - 1;
    EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALPARAM);
}

TEST(AlsaMixer, WithoutTheSoundLibraryThereIsNoMixer)
{
    // Set before the backend is chosen, so that the ALSA calls find no library even on a machine
    // that has one.
    platform::lazy::RedirectForTests("libasound", "libasound-missing-for-mixer-tests.so.2");
    platform::mixer::UseBackend(platform::mixer::Backend::kAlsa);
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER), MMSYSERR_NODRIVER);
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_BADDEVICEID);
    // The redirect and the backend outlast the test and no fixture resets them here, so both are
    // put back. The next test needs the real library.
    platform::lazy::RedirectForTests("libasound", nullptr);
    platform::mixer::UseSimulatedMixer();
}

TEST(AlsaMixer, TheSpeakersVolumeReadsBackWhatWasWritten)
{
    platform::mixer::UseBackend(platform::mixer::Backend::kAlsa);
    if (mixerGetNumDevs() == 0) {
        // GTEST_SKIP returns at once, so the simulated mixer has to be restored first; the skip
        // further down closes its handle for the same reason.
        platform::mixer::UseSimulatedMixer();
        GTEST_SKIP() << "no ALSA mixer on this machine";
    }
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    MMRESULT rc = 0;
    const MIXERLINEA line = LineByDestination(mixer, 0, &rc);
    if (rc != MMSYSERR_NOERROR) {
        mixerClose(mixer);
        platform::mixer::UseSimulatedMixer();
        GTEST_SKIP() << "the ALSA mixer has no Master, Speaker or PCM volume";
    }
    EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    const std::vector<MIXERCONTROLA> controls = AllControls(mixer, line, &rc);
    ASSERT_EQ(rc, MMSYSERR_NOERROR);
    // Unlike the default simulated line, which has mute and volume, the ALSA line offers a single
    // control, so index 0 is the volume.
    ASSERT_EQ(controls.size(), 1u);
    std::vector<DWORD> before{0};
    ASSERT_EQ(Details(mixer, controls[0].dwControlID, before, false), MMSYSERR_NOERROR);
    // Writes back the level just read instead of an invented one. The copy keeps before untouched
    // for the comparison, since Details takes its values by non-const reference.
    std::vector<DWORD> same = before;
    ASSERT_EQ(Details(mixer, controls[0].dwControlID, same, true), MMSYSERR_NOERROR);
    std::vector<DWORD> after{0};
    ASSERT_EQ(Details(mixer, controls[0].dwControlID, after, false), MMSYSERR_NOERROR);
    // Compared exactly, with no tolerance: a level that was read must survive being written and
    // read again.
    EXPECT_EQ(after, before);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    platform::mixer::UseSimulatedMixer();
}

}  // namespace
