// The port driver: what it carries to the USB storage and what it refuses, the automatic REQUEST
// SENSE, one request on the wire per adapter across its LUNs, completions that start the next request,
// and its answers to the supervisor's events.
#include "driver_rig.h"

#include "little_endian.h"
#include "platform/loader/loader.h"

#include <atomic>
#include <thread>

namespace drivertest {
namespace {

using Fenwick = DriverRig;

// What a completion reported. The done flag tells a request that never completed from one that
// completed with status 0.
struct Outcome {
    bool done = false;
    WORD iorStatus = 0;
    BYTE srbStatus = 0;
};

// Sends without waiting; the outcome is filled in at completion.
void Start(vxd::Iop& iop, char letter, Outcome& out)
{
    // The callback keeps a reference to the outcome, so the outcome must live until the IOP has
    // completed. The SRB is resolved inside the callback, while the IOP still exists.
    vxd::test::SendAsync(iop, *vxd::test::DcbOfDrive(letter), [&out](vxd::Iop& done) {
        out.done = true;
        out.iorStatus = done.ior().status;
        out.srbStatus = reinterpret_cast<vxd::Srb*>(vxd::Resolve(done.ior().srb, 64))->status;
    });
}

// All bytes but the opcode are zero. The length must be at least 1, as the opcode is written
// without a check.
std::vector<uint8_t> Cdb(size_t length, uint8_t opcode)
{
    std::vector<uint8_t> cdb(length, 0);
    cdb[0] = opcode;
    return cdb;
}

// Twelve CDB bytes are the most the driver carries: 13 and 16 are refused. A refused request must
// still complete, with its error in the IOR, and must not reach the storage.
TEST_F(Fenwick, RefusesWhatItCannotCarry)
{
    struct Case {
        const char* what;
        IopSpec spec;
        WORD iorStatus;
        bool carried;
    };
    // The "no SRB" case differs from the default IOR flags only in bit 0x8000, 0x4708 against
    // 0xC708. The IOP still has an SRB in its block, so the flag alone decides.
    const Case cases[] = {
        {"16-byte CDB", {Cdb(16, 0x88), 512, vxd::SRB_FLAGS_DATA_IN}, vxd::IORS_INVALID_COMMAND, false},
        {"13-byte CDB", {Cdb(13, 0x88), 512, vxd::SRB_FLAGS_DATA_IN}, vxd::IORS_INVALID_COMMAND, false},
        {"12-byte CDB", {Cdb(12, 0xA8), 512, vxd::SRB_FLAGS_DATA_IN}, vxd::IORS_SUCCESS, true},
        {"no SRB", {Cdb(10, 0x28), 512, vxd::SRB_FLAGS_DATA_IN, 18, 0x4708}, vxd::IORS_INVALID_COMMAND, false},
        {"IOR function 47", {Cdb(10, 0x28), 512, vxd::SRB_FLAGS_DATA_IN, 18, 0xC708, 47}, vxd::IORS_INVALID_COMMAND,
         false},
    };
    for (const Case& c : cases) {
        vxd::Iop& iop = MakeIop(*vxd::test::DcbOfDrive('E'), c.spec);
        Outcome out;
        Start(iop, 'E', out);
        vxd::RunDeferred();
        EXPECT_TRUE(out.done) << c.what;
        EXPECT_EQ(out.iorStatus, c.iorStatus) << c.what;
        // Taking the records in each round empties the list, so the next case counts only its own
        // request.
        auto started = vxd::test::TakeStartedRequests();
        EXPECT_EQ(started.size(), c.carried ? 1u : 0u) << c.what;
        if (c.carried) {
            EXPECT_EQ(out.srbStatus, vxd::SRB_STATUS_SUCCESS) << c.what;
            EXPECT_EQ(started[0].cdb, c.spec.cdb) << c.what;
            EXPECT_EQ(started[0].flags, 1u) << c.what << ": data in";
        }
        FreeIop(iop);
    }
}

// The length sent comes from the IOR transfer count. With flag 0x200 clear the count is in blocks,
// 2 * 2352 = 4704; with the flag set it is already the 4704 bytes.
TEST_F(Fenwick, ReadCdLengthComesFromTheBlockCount)
{
    vxd::Dcb& dcb = *vxd::test::DcbOfDrive('E');
    dcb.blockSize = 2352;
    struct Case {
        const char* what;
        DWORD iorFlags;
        DWORD transferCount;
    };
    const Case cases[] = {
        {"block count", 0xC708 & ~0x200u, 2},
        {"byte count", 0xC708 | 0x200u, 4704},
    };
    for (const Case& c : cases) {
        IopSpec spec{Cdb(12, 0xBE), 4704, vxd::SRB_FLAGS_DATA_IN, 18, c.iorFlags, vxd::IOR_SCSI_PASS_THROUGH,
                     c.transferCount};
        vxd::Iop& iop = MakeIop(dcb, spec);
        SrbOf(iop).transferLength = 100;   // the SRB's own figure is not what goes out
        Outcome out;
        Start(iop, 'E', out);
        vxd::RunDeferred();
        auto started = vxd::test::TakeStartedRequests();
        ASSERT_EQ(started.size(), 1u) << c.what;
        EXPECT_EQ(started[0].length, 4704u) << c.what;
        EXPECT_EQ(started[0].blockSize, 2352u) << c.what;
        EXPECT_EQ(out.srbStatus, vxd::SRB_STATUS_SUCCESS) << c.what;
        FreeIop(iop);
    }
}

// After a check condition the driver sends a REQUEST SENSE of its own, so one read shows up as two
// requests. A sense length of 0 or the disable flag suppresses it, and the status then lacks the
// autosense-valid bit.
TEST_F(Fenwick, CheckConditionFetchesSenseOnlyWhenTheSrbAsks)
{
    // This one scripted answer serves all three cases below.
    lun0_->Answer(0x28, scsi::Outcome::Check(scsi::kSenseMediumError, scsi::kAscUnrecoveredReadError));
    struct Case {
        const char* what;
        BYTE senseLength;
        DWORD srbFlags;
        BYTE srbStatus;
        size_t started;
    };
    const Case cases[] = {
        {"sense wanted", 18, vxd::SRB_FLAGS_DATA_IN, vxd::SRB_STATUS_ERROR | vxd::SRB_STATUS_AUTOSENSE_VALID, 2},
        {"sense length 0", 0, vxd::SRB_FLAGS_DATA_IN, vxd::SRB_STATUS_ERROR, 1},
        {"automatic sense off", 18, vxd::SRB_FLAGS_DATA_IN | vxd::SRB_FLAGS_DISABLE_AUTOSENSE, vxd::SRB_STATUS_ERROR, 1},
    };
    for (const Case& c : cases) {
        IopSpec spec{Cdb(10, 0x28), 512, c.srbFlags, c.senseLength};
        vxd::Iop& iop = MakeIop(*vxd::test::DcbOfDrive('E'), spec);
        Outcome out;
        Start(iop, 'E', out);
        vxd::RunDeferred();
        EXPECT_EQ(out.srbStatus, c.srbStatus) << c.what;
        auto started = vxd::test::TakeStartedRequests();
        EXPECT_EQ(started.size(), c.started) << c.what;
        if (c.started == 2) {
            // Opcode 0x03 with 18 as its allocation length, taken from the SRB's sense length.
            // Byte 12 of fixed-format sense data is the additional sense code, which must match
            // the scripted one.
            EXPECT_EQ(started[1].cdb, (std::vector<uint8_t>{0x03, 0, 0, 0, 18, 0})) << c.what;
            EXPECT_EQ(SenseOf(iop)[12], scsi::kAscUnrecoveredReadError) << c.what;
        }
        FreeIop(iop);
    }
    // A failed REQUEST SENSE leaves the command failed without sense.
    scsi::Outcome broken;
    broken.transportError = 31;
    lun0_->Answer(0x00, scsi::Outcome::Check(scsi::kSenseNotReady, scsi::kAscMediumNotPresent));
    vxd::Iop& iop = MakeIop(*vxd::test::DcbOfDrive('E'), IopSpec{Cdb(6, 0x00), 0});
    SrbOf(iop).senseBuffer = 0x7FFF0000;   // nowhere: the storage cannot deliver the sense
    Outcome out;
    Start(iop, 'E', out);
    vxd::RunDeferred();
    // The plain error status, without the autosense-valid bit, keeps the client from reading a
    // sense buffer that was never filled.
    EXPECT_EQ(out.srbStatus, vxd::SRB_STATUS_ERROR);
    FreeIop(iop);
}

TEST_F(Fenwick, OneRequestOnTheWirePerAdapterSameDcbFirst)
{
    // With deferred work held, a completion runs only when the test calls RunDeferred, so each
    // step can be watched.
    vxd::test::HoldDeferred(true);
    vxd::Iop& a = MakeIop(*vxd::test::DcbOfDrive('E'), IopSpec{Cdb(10, 0x28), 512, vxd::SRB_FLAGS_DATA_IN});
    vxd::Iop& b = MakeIop(*vxd::test::DcbOfDrive('F'), IopSpec{Cdb(10, 0x2F), 512, vxd::SRB_FLAGS_DATA_IN});
    vxd::Iop& c = MakeIop(*vxd::test::DcbOfDrive('E'), IopSpec{Cdb(10, 0x25), 8, vxd::SRB_FLAGS_DATA_IN});
    Outcome oa, ob, oc;
    Start(a, 'E', oa);
    Start(b, 'F', ob);
    Start(c, 'E', oc);
    auto started = vxd::test::TakeStartedRequests();
    ASSERT_EQ(started.size(), 1u) << "the second and third wait in their DCBs' queues";
    EXPECT_EQ(started[0].cdb[0], 0x28);
    EXPECT_EQ(vxd::test::PendingDeferred(), 1);

    // Step one completes the first read and starts 0x25 on the same drive. Step two completes that
    // and starts 0x2F on the other LUN. Step three completes 0x2F and starts nothing. The request
    // for drive F thus waits although it was sent before the second one for E.
    std::vector<uint8_t> order;
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(vxd::RunDeferred(1), 1);
        for (auto& s : vxd::test::TakeStartedRequests()) {
            order.push_back(s.cdb[0]);
            EXPECT_EQ(s.lun, s.cdb[0] == 0x2F ? 1 : 0);
        }
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{0x25, 0x2F})) << "the same DCB's next IOP before the other LUN's";
    EXPECT_TRUE(oa.done && ob.done && oc.done);
    EXPECT_EQ(ob.srbStatus, vxd::SRB_STATUS_SUCCESS);
    // The peak covers the whole run, so it also catches two requests that overlapped only briefly
    // between the steps.
    EXPECT_EQ(vxd::test::TakePeakInFlight(), 1);
    for (vxd::Iop* iop : {&a, &b, &c})
        FreeIop(*iop);
}

// A completion callback may send another request. It is queued because the adapter is still busy,
// and it must be started once the callback returns, or it would wait forever with nothing else to
// trigger it.
TEST_F(Fenwick, ACompletionThatSendsTheNextRequestStartsIt)
{
    vxd::test::HoldDeferred(true);
    vxd::Dcb& dcb = *vxd::test::DcbOfDrive('E');
    vxd::Iop& first = MakeIop(dcb, IopSpec{Cdb(10, 0x28), 512, vxd::SRB_FLAGS_DATA_IN});
    vxd::Iop& second = MakeIop(dcb, IopSpec{Cdb(10, 0x2A), 512, vxd::SRB_FLAGS_DATA_OUT});
    Outcome o2;
    bool firstDone = false;
    vxd::test::SendAsync(first, dcb, [&](vxd::Iop&) {
        firstDone = true;
        Start(second, 'E', o2);   // arrives while the adapter still counts as busy
    });
    // One deferred step both completes the first request and starts the second, which is why two
    // starts are recorded before the next step.
    ASSERT_EQ(vxd::RunDeferred(1), 1);
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(vxd::test::TakeStartedRequests().size(), 2u) << "the queued request was started by the completion";
    ASSERT_EQ(vxd::RunDeferred(1), 1);
    EXPECT_TRUE(o2.done);
    EXPECT_EQ(o2.srbStatus, vxd::SRB_STATUS_SUCCESS);
    // The write's 512 bytes reached the target, so the second request was carried out and not
    // merely marked as done.
    EXPECT_EQ(lun0_->Written().size(), 512u);
    EXPECT_EQ(vxd::test::PendingDeferred(), 0);
    FreeIop(first);
    FreeIop(second);
}

// Four threads send 40 requests each, 160 in all, with even threads on drive 5 and odd ones on 6.
// Each request must get its own answer back while the adapter handles one at a time.
TEST_F(Fenwick, ConcurrentRequestsThroughThePassThroughDriverStayInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The opcode alternates between 0x28 and 0xA8, and the length runs from 64 to 64 +
                // 3 * 16 + 39 = 151, so an answer delivered to the wrong request is likely to
                // show.
                uint8_t opcode = uint8_t(0x28 + (i % 2) * 0x80);   // READ(10) or a vendor read
                Request r(WORD(t % 2 ? 6 : 5), {opcode, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 1, 64 + t * 16 + i);
                // Each data byte is expected to be the opcode plus its index, modulo 256. For
                // opcode 0x28 and 64 bytes, byte 3 is 0x2B and the last is 0x28 + 63 = 0x67.
                // Checking the last byte also proves that the full length arrived, as the buffer
                // was filled with 0x5A.
                if (Send(r) != 0 || r.bytes[2] != 0 || r.data[3] != uint8_t(opcode + 3) ||
                    r.data.back() != uint8_t(opcode + r.data.size() - 1))
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // The threads only count failures in an atomic; the check itself waits until all of them have
    // been joined.
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(vxd::test::TakeStartedRequests().size(), size_t(kThreads * kEach));
    EXPECT_EQ(vxd::test::TakePeakInFlight(), 1) << "one request on the wire at a time";
    EXPECT_EQ(lun0_->Take().size() + lun1_->Take().size(), size_t(kThreads * kEach));
}

TEST_F(Fenwick, ConfiguresItsDcbs)
{
    vxd::Dcb& dcb = *vxd::test::DcbOfDrive('F');
    EXPECT_EQ(dcb.lun, 1);
    EXPECT_EQ(dcb.maxSgElements, 17u);
    EXPECT_EQ(dcb.maxTransferLength, 0x10000u);
    // These text fields are padded with blanks to a fixed width, so the strings are built with an
    // explicit length and not up to a terminator.
    EXPECT_EQ(std::string(dcb.portName, 8), "FENWICK ");
    EXPECT_TRUE(dcb.demandFlags & vxd::DCB_DEV_UNCERTAIN_MEDIA);
    EXPECT_EQ(std::string(dcb.vendor, 8), "VENDOR  ") << "the inquiry answer";
    EXPECT_EQ(std::string(dcb.product, 16), "READER PRODUCT 1");
    ASSERT_EQ(dcb.chain.size(), 1u);
    EXPECT_EQ(dcb.chain[0].flags, 0x400001u);
    // The order matters here: initialize must be the first event the driver sees and boot complete
    // the last.
    auto events = vxd::test::EventsSeenBy("SDUSBPORT");
    EXPECT_EQ(events.front(), vxd::AEP_INITIALIZE);
    EXPECT_EQ(events.back(), vxd::AEP_BOOT_COMPLETE);
    EXPECT_FALSE(vxd::test::EventsSeenBy("MARRAM").empty());
}

TEST_F(Fenwick, AdapterEventsThatFail)
{
    EXPECT_EQ(vxd::test::AnnounceAdapter("SDUSBPORT", {0x6FFF, {'G'}}), vxd::AEP_FAILURE)
        << "a devnode without a parent";
    // This devnode does have a parent, but no USB storage was plugged in under it, so the
    // announcement gets one step further than the one above and still fails.
    vxd::test::AddDevnode(0x6FFE, 0x6FFD);
    EXPECT_EQ(vxd::test::AnnounceAdapter("SDUSBPORT", {0x6FFE, {'G'}}), vxd::AEP_FAILURE)
        << "no USB storage device for the parent";

    // A reader whose only LUN does not answer INQUIRY: no DCB, so boot complete fails.
    auto mute = std::make_shared<ScriptedTarget>();
    scsi::Outcome broken;
    broken.transportError = 31;
    // 0x12 is INQUIRY. A transport error on it leaves the reader without a usable LUN.
    mute->Answer(0x12, broken);
    DWORD devnode = vxd::test::PlugUsbStorage({mute});
    // The rig's own adapter is removed first, with its devnode read from drive E while that drive
    // still exists.
    vxd::test::RemoveAdapter("SDUSBPORT", vxd::test::DcbOfDrive('E')->devnode);
    EXPECT_EQ(vxd::test::AnnounceAdapter("SDUSBPORT", {devnode, {'G'}}), vxd::AEP_FAILURE);
    EXPECT_EQ(vxd::test::DcbOfDrive('G'), nullptr);
    EXPECT_EQ(vxd::test::DcbOfDrive('E'), nullptr) << "the removed adapter's drives are gone";

    // The failure is armed for the next DDB request only, so it has to be set just before the
    // announcement that should meet it.
    vxd::test::FailNextIsp(vxd::ISP_CREATE_DDB);
    DWORD another = vxd::test::PlugUsbStorage({std::make_shared<ScriptedTarget>()});
    EXPECT_EQ(vxd::test::AnnounceAdapter("SDUSBPORT", {another, {'H'}}), vxd::AEP_FAILURE) << "no memory";
}

// A plain test without the rig, because the rig's SetUp would already have loaded the driver whose
// start is examined here.
TEST(FenwickStart, NeedsTheUsbStorageAndAllFourExports)
{
    vxd::test::SetUsbStorageLoaded(false);
    EXPECT_EQ(vxd::LoadDriver("Fenwick"), ERROR_DLL_INIT_FAILED);
    // Presence is restored before the exports are tried, so each failure in the loop comes from
    // the one hidden name.
    vxd::test::SetUsbStorageLoaded(true);
    for (const char* name : {"SDMAS_GetNextPDO", "SDMAS_GetMaxLun", "SDMAS_RegisterCompletionHandler",
                             "SDMAS_StartRequest"}) {
        vxd::test::HideUsbExport(name);
        EXPECT_EQ(vxd::LoadDriver("Fenwick"), ERROR_DLL_INIT_FAILED) << name;
        // Resets the simulated storage between names. The load after the loop succeeds only if no
        // export is still hidden.
        vxd::test::UnplugAllUsbStorage();
    }
    EXPECT_EQ(vxd::LoadDriver("Fenwick"), 0u);
    EXPECT_EQ(vxd::LoadedDriver("Fenwick")->ddkVersion, 0x40A);
    // No TearDown of the rig runs here, so the test unloads the driver itself and leaves nothing
    // loaded for the next one.
    vxd::UnloadAllDrivers();
}

}  // namespace
}  // namespace drivertest
