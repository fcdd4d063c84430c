// The Windows 98/Me path: every request goes to the pass-through driver's device, which finds the
// drive from the number in the request. A stand-in device here routes requests to the readers
// attached behind each drive letter, as the driver does through the system's I/O supervisor.
#include "card_reader_rig.h"

#include "card/access/dd_request.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/win32.h"

#include <strings.h>

namespace cardtest {
namespace {

// Takes only the direct pass-through code. A request is checked for size before its drive number
// is read, then handed to the target behind that letter; the target's result goes back unchanged.
class DriverStandIn final : public platform::files::FileObject {
public:
    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override
    {
        if (code != IOCTL_SCSI_PASS_THROUGH_DIRECT)
            return ERROR_INVALID_FUNCTION;
        // The answer is written into the request itself, so an output buffer must be either absent
        // or the same memory.
        if (!in || inSize < sizeof(quayside::DD_PassThroughRequest) || (out && out != in))
            return 11;   // bad format
        auto* request = static_cast<const quayside::DD_PassThroughRequest*>(in);
        // Drive numbers start at 1: 5 gives 'E'. The range check keeps 0 and 27 from turning into
        // characters outside A to Z; they end as an invalid drive, like a letter with nothing
        // attached.
        auto target = request->drive >= 1 && request->drive <= 26
                          ? scsi::AttachedTarget(char('A' + request->drive - 1))
                          : nullptr;
        if (!target)
            return ERROR_INVALID_DRIVE;
        return scsi::RunPassThroughDirect(*target, const_cast<void*>(in), inSize, out, outSize, returned);
    }
};

class Win98Path : public CardReaderRig {
protected:
    void SetUp() override
    {
        CardReaderRig::SetUp();
        // The callback holds `this`, so it must be unregistered before the fixture goes away;
        // TearDown does that.
        provider_ = platform::RegisterDeviceProvider(
            [this](const std::string& name, DWORD, std::shared_ptr<platform::files::FileObject>* device) -> DWORD {
                if (strcasecmp(name.c_str(), "marram") != 0)
                    return ERROR_FILE_NOT_FOUND;
                if (!driverLoaded_)
                    return ERROR_FILE_NOT_FOUND;
                // Counted after both checks, so refused opens do not show up in `opens_`.
                ++opens_;
                *device = std::make_shared<DriverStandIn>();
                return ERROR_SUCCESS;
            });
        DDSetPlatformClass(DD_PLATFORM_WIN98);
    }
    void TearDown() override
    {
        DDSetPlatformClass(DD_PLATFORM_NT5);
        platform::UnregisterDeviceProvider(provider_);
        CardReaderRig::TearDown();
    }

    int provider_ = 0;
    // Read at each open, so a test can take the driver away after SetUp has run.
    bool driverLoaded_ = true;
    int opens_ = 0;
};

TEST_F(Win98Path, OpeningTestsTheUnitThenIdentifiesTheReader)
{
    Reader& reader = AddReader('E', 64);
    reader.card->SetUnitAttention(true);   // a card just inserted: still counts as ready
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    EXPECT_EQ(opens_, 1);
    // 0x00 is TEST UNIT READY and 0x12 is INQUIRY; the order matters as much as the pair.
    EXPECT_EQ(reader.recorder->Opcodes(), (std::vector<uint8_t>{0x00, 0x12}));

    reader.card->SetPresent(false);       // no card: the reader is there all the same
    DD_Handle* second = nullptr;
    EXPECT_EQ(DDInit(&second, Drive('E')), DD_OK);

    scsi::SimFault gone;
    gone.opcode = 0x00;
    // A transport error means that no answer came from the unit at all, unlike the missing card
    // above, which the reader itself reports. Only this one makes opening fail.
    gone.answer.transportError = ERROR_INVALID_DRIVE;
    reader.card->InjectFault(gone);
    DD_Handle* third = nullptr;
    EXPECT_EQ(DDInit(&third, Drive('E')), DD_E_INVALID_PARAMETER);
    // The failed DDInit counts too: it had opened the device before the command went wrong.
    EXPECT_EQ(opens_, 3);
}

TEST_F(Win98Path, RequestsCarryTheDriveNumber)
{
    Reader& e = AddReader('E', 64);
    Reader& g = AddReader('G', 64);
    WORD drive = 0;
    // The index counts card drives and not letters, so 1 gives G although F lies between.
    ASSERT_EQ(DDSysDrive(0, &drive), DD_OK);
    EXPECT_EQ(drive, Drive('E'));
    ASSERT_EQ(DDSysDrive(1, &drive), DD_OK);
    EXPECT_EQ(drive, Drive('G'));
    EXPECT_EQ(opens_, 1) << "the scan opens the driver once";

    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('G')), DD_OK);
    uint8_t sector[512] = {0x47};
    ASSERT_EQ(DDWritePT(sector, 1, 3, handle), DD_OK);
    EXPECT_EQ(ReadImage(g)[3 * 512], 0x47);
    // The same byte on E shows that the write did not also reach, or go instead to, the first
    // reader.
    EXPECT_EQ(ReadImage(e)[3 * 512], 0);
}

TEST_F(Win98Path, CardTestMapsADriveTheDriverDoesNotKnow)
{
    AddReader('E', 64);
    AddPlainDrive('F', 2 /* DRIVE_REMOVABLE */);
    WORD state = 0;
    ASSERT_EQ(DDChkSDCard(Drive('E'), &state), DD_OK);
    EXPECT_EQ(state, DD_CARD_PRESENT);
    EXPECT_EQ(DDChkSDCard(Drive('F'), &state), DD_E_NOT_CARD_DRIVE) << "invalid drive from the driver";
}

TEST_F(Win98Path, MissingDriverIsReportedAsNotFound)
{
    // The reader is attached, so only the absent driver can explain the errors.
    AddReader('E', 64);
    driverLoaded_ = false;
    DD_Handle* handle = nullptr;
    WORD drive = 0;
    EXPECT_EQ(DDInit(&handle, Drive('E')), DD_E_NOT_FOUND);
    EXPECT_EQ(DDSysDrive(0, &drive), DD_E_NOT_FOUND);
}

}  // namespace
}  // namespace cardtest
