// Claiming the library, opening and closing handles, the platform classes.
#include "card/access/dd_platform.h"
#include "card_reader_rig.h"

namespace cardtest {
namespace {

using Lifecycle = CardReaderRig;

// SetUp has already claimed the library for this process, so this is the second claim.
TEST_F(Lifecycle, SecondInitByTheOwnerIsRefusedAsAlreadyOpen)
{
    EXPECT_EQ(DDSysInit(), DD_E_ALREADY_OPEN);
}

TEST_F(Lifecycle, FiniClosesTheHandlesStillOpen)
{
    AddReader('E', 256);
    AddReader('G', 256);
    DD_Handle* first = nullptr;
    DD_Handle* second = nullptr;
    ASSERT_EQ(DDInit(&first, Drive('E')), DD_OK);
    ASSERT_EQ(DDInit(&second, Drive('G')), DD_OK);
    EXPECT_EQ(first->tag, DD_HANDLE_TAG);
    // Open handles form a list in the order they were opened, with a new one added behind the
    // last.
    EXPECT_EQ(first->next, second);

    // DD_E_HANDLES_OPEN is a report and not a refusal: the handles are closed and the claim is
    // given up all the same. That is why the next DDSysInit succeeds and does not return
    // DD_E_ALREADY_OPEN.
    EXPECT_EQ(DDSysFini(), DD_E_HANDLES_OPEN);
    EXPECT_EQ(DDSysInit(), DD_OK);
    EXPECT_EQ(DDFini(first), DD_E_BAD_HANDLE) << "closed by DDSysFini";
    EXPECT_EQ(DDFini(second), DD_E_BAD_HANDLE);
    EXPECT_EQ(DDSysFini(), DD_OK) << "nothing left open";
}

// Giving up the claim turns this process into a caller that does not own the library, so no second
// process is needed.
TEST_F(Lifecycle, EveryExportRefusesACallerThatDoesNotOwnTheLibrary)
{
    Reader& reader = AddReader('E', 256);
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    ASSERT_EQ(DDSysFini(), DD_E_HANDLES_OPEN);
    // Drops the command that DDInit sent, so that the check for an empty record below covers only
    // the refused calls.
    reader.recorder->Take();

    uint8_t sector[512] = {};
    WORD word = 0;
    DWORD d1, d2;
    WORD w1, w2, w3, w4, w5;
    BYTE b1, b2, r8[8], r40[40];
    DD_Handle* other = nullptr;
    EXPECT_EQ(DDSysFini(), DD_E_NOT_OWNER);
    EXPECT_EQ(DDSysDrive(0, &word), DD_E_NOT_OWNER);
    EXPECT_EQ(DDInit(&other, Drive('E')), DD_E_NOT_OWNER);
    EXPECT_EQ(DDChkSDCard(Drive('E'), &word), DD_E_NOT_OWNER);
    EXPECT_EQ(DDLockDrive(handle), DD_E_NOT_OWNER);
    EXPECT_EQ(DDUnlockDrive(handle), DD_E_NOT_OWNER);
    // The handle checks come first for these; a handle of a released library is closed.
    EXPECT_EQ(DDReadPT(sector, 1, 0, handle), DD_E_BAD_HANDLE);
    EXPECT_EQ(DDIdentify(&d1, &d2, &w1, &w2, &w3, &w4, &b1, &w5, &b2, r8, r40, handle), DD_E_BAD_HANDLE);
    EXPECT_TRUE(reader.recorder->Take().empty()) << "nothing reached the reader";
    // Takes the claim back, so TearDown finds the library claimed as it does after most other
    // tests.
    ASSERT_EQ(DDSysInit(), DD_OK);
}

TEST_F(Lifecycle, InitChecksItsArgumentsInOrder)
{
    AddReader('E', 256);
    Reader& noSignature = AddReader('F', 256, 3 /* DRIVE_FIXED */);
    noSignature.card->SetSignature(false);
    DD_Handle* handle = nullptr;
    // The reader's row must stay last, because the lines after the loop use the handle it leaves
    // behind. In the first row 5 is the number of drive E, a working reader, so only the null
    // pointer can cause the error.
    const struct {
        const char* what;
        DD_Handle** out;
        WORD drive;
        DWORD result;
    } cases[] = {
        {"null out-pointer", nullptr, 5, DD_E_INVALID_PARAMETER},
        {"drive 0", &handle, 0, DD_E_BAD_DRIVE},
        {"drive 27", &handle, 27, DD_E_BAD_DRIVE},
        {"absent letter", &handle, Drive('Q'), DD_E_INVALID_PARAMETER},
        {"fixed disk without the reader signature", &handle, Drive('F'), DD_E_INVALID_PARAMETER},
        // A folder drive has no whole disk behind it: the device-number request fails (invalid function).
        {"folder drive", &handle, Drive('C'), DD_E_GENERAL},
        {"reader", &handle, Drive('E'), DD_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DDInit(c.out, c.drive), c.result) << c.what;
    EXPECT_EQ(handle->drive, Drive('E'));
    EXPECT_EQ(DDFini(handle), DD_OK);
    // The pointer still has its old value here; a handle counts as open only until its first
    // DDFini.
    EXPECT_EQ(DDFini(handle), DD_E_BAD_HANDLE) << "already closed";
    EXPECT_EQ(DDFini(nullptr), DD_E_BAD_HANDLE);
    // The tag is the right one, yet the handle is refused: the library accepts only handles it
    // opened itself.
    DD_Handle foreign{DD_HANDLE_TAG, 5, nullptr, nullptr};
    EXPECT_EQ(DDFini(&foreign), DD_E_BAD_HANDLE);
}

TEST(PlatformClass, FollowsTheVersionRecord)
{
    // Platform id 1 is the Windows 9x family and 2 is NT. Within 9x the minor version decides, 10
    // for 98 and 90 for Me, and a later major version counts as Windows 98. NT needs major version
    // 5.
    const struct {
        const char* system;
        DWORD platformId, major, minor;
        BYTE expected;
    } cases[] = {
        {"Windows 95", 1, 4, 0, DD_PLATFORM_UNSUPPORTED},
        {"Windows 98", 1, 4, 10, DD_PLATFORM_WIN98},
        {"Windows Me", 1, 4, 90, DD_PLATFORM_WINME},
        {"later 9x", 1, 5, 0, DD_PLATFORM_WIN98},
        {"NT 4.0", 2, 4, 0, DD_PLATFORM_UNSUPPORTED},
        {"Windows 2000", 2, 5, 0, DD_PLATFORM_NT5},
        {"Windows XP", 2, 5, 1, DD_PLATFORM_NT5},
        {"Win32s", 0, 3, 10, DD_PLATFORM_UNSUPPORTED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quayside::ClassifyPlatform(c.platformId, c.major, c.minor), c.expected) << c.system;
    EXPECT_EQ(quayside::DetectPlatform(), DD_PLATFORM_NT5) << "the layer reports the NT family";
}

TEST_F(Lifecycle, UnsupportedSystemCannotClaimTheLibrary)
{
    // SetUp's claim has to go first, otherwise DDSysInit would answer DD_E_ALREADY_OPEN before the
    // platform matters.
    ASSERT_EQ(DDSysFini(), DD_OK);
    DDSetPlatformClass(DD_PLATFORM_UNSUPPORTED);
    EXPECT_EQ(DDSysInit(), DD_E_GENERAL);
    EXPECT_EQ(DDSysFini(), DD_E_NOT_OWNER) << "the claim was taken back";
    // The class stays set until it is changed, so it must be put back before the library can be
    // claimed again.
    DDSetPlatformClass(DD_PLATFORM_NT5);
    EXPECT_EQ(DDSysInit(), DD_OK);
}

}  // namespace
}  // namespace cardtest
