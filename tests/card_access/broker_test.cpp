// The library's use of the device-handle broker and its fallback when the broker refuses.
#include "card_reader_rig.h"

#include "platform/broker/broker.h"

namespace cardtest {
namespace {

// The service runs inside the test process and listens on the path that the rig's SetUp put into
// ORVELLA_BROKER_SOCKET, so library calls made after StartService can find it. Served() and
// Refused() then tell which way a call got its device.
class Broker : public CardReaderRig {
protected:
    void StartService(broker::DeviceOpener opener)
    {
        service_ = broker::BrokerService::Start(Temp("broker.sock").string(), std::move(opener));
        ASSERT_NE(service_, nullptr);
    }
    void TearDown() override
    {
        // The service goes first, because the rig's TearDown detaches the disks and deletes the
        // folder that holds the socket.
        service_.reset();
        CardReaderRig::TearDown();
    }
    std::unique_ptr<broker::BrokerService> service_;
};

TEST_F(Broker, HandleFromTheServiceReachesTheReader)
{
    Reader& reader = AddReader('E', 64);
    StartService(broker::OpenAttachedCardReader);
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    EXPECT_EQ(service_->Served(), 1u);
    uint8_t sector[512] = {1, 2, 3};
    ASSERT_EQ(DDWritePT(sector, 1, 9, handle), DD_OK);
    // Byte 2 of sector 9 lies at 9 * 512 + 2 = 4610 in the image, and sector[2] was 3.
    EXPECT_EQ(ReadImage(reader)[9 * 512 + 2], 3);
    EXPECT_EQ(DDFini(handle), DD_OK);

    WORD state = 0;
    // This call takes a drive number and no handle, so it works after DDFini and needs a device of
    // its own.
    ASSERT_EQ(DDChkSDCard(Drive('E'), &state), DD_OK);
    EXPECT_EQ(state, DD_CARD_PRESENT);
    EXPECT_EQ(service_->Served(), 2u) << "the card test probes through the service too";
}

TEST_F(Broker, RefusalMakesTheLibraryOpenTheDriveItself)
{
    AddReader('E', 64);
    int asked = 0;
    StartService([&](char letter) {
        EXPECT_EQ(letter, 'E');
        ++asked;
        return -1;   // answered with 0xFFFFFFFF
    });
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK) << "through the physical drive";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(service_->Refused(), 1u);
    uint8_t sector[512];
    EXPECT_EQ(DDReadPT(sector, 1, 0, handle), DD_OK);
}

TEST_F(Broker, ServiceHandsOutCardReadersOnly)
{
    AddReader('E', 64).card->SetSignature(false);
    AddReader('G', 64);
    StartService(broker::OpenAttachedCardReader);
    WORD drive = 0;
    // Index 0 scans the drives: E is refused and left out, G is served and becomes the first
    // entry. The fixed drive C adds to neither count.
    ASSERT_EQ(DDSysDrive(0, &drive), DD_OK);
    EXPECT_EQ(drive, Drive('G'));
    EXPECT_EQ(service_->Served(), 1u);
    EXPECT_EQ(service_->Refused(), 1u) << "E has no card reader";
    DD_Handle* handle = nullptr;
    EXPECT_EQ(DDInit(&handle, Drive('E')), DD_E_INVALID_PARAMETER);
}

}  // namespace
}  // namespace cardtest
