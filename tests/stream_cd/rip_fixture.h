// A simulated drive with a three-track noise disc, and a digital rip of a sector range through the ripper
// unit on the manual clock: the test thread drains the unit's output ring and moves the clock on
// whenever the worker waits.
#pragma once

#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/timers/timers.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/dig_cd_ripper.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct RipResult {
    std::vector<uint8_t> pcm;
    std::vector<int> errors;       // error codes in the order reported
    // Stays -1 when no progress was reported, which tells that apart from a report of 0.
    int lastProgress = -1;
};

// Gives each test its own folder, registry storage and disc. MapDrive must come before Image,
// which reads through drive_, the drive mapped last and null until then.
class RipFixture : public ::testing::Test {
protected:
    // Tracks of 300, 450 and 225 sectors (4 s, 6 s, 3 s).
    static constexpr uint32_t kTrackStart[3] = {0, 300, 750};
    // Last sectors are inclusive: 300 + 450 - 1 = 749.
    static constexpr uint32_t kTrackEnd[3] = {299, 749, 974};

    void SetUp() override
    {
        // The clock, the ASPI layer, the drives and the tuning are global, so whatever an earlier
        // test left in them is replaced here.
        platform::clock::UseManualClock();
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        platform::registry::SetStorageFolder((Dir() / "registry").string());
        CAspuDigCDRipper::Tuning() = RipTuning{};
        disc_ = test_support::WriteSimDisc(Dir(), {{300}, {450}, {225}});
    }
    void TearDown() override { platform::drives::ClearDrives(); }

    std::filesystem::path Dir() const { return std::filesystem::path(temp_.path()); }

    std::shared_ptr<cdrom::SimCdDrive> MapDrive(cdrom::SimCdSettings s = {})
    {
        // Just the disc's path is filled in; the faults and limits the caller set in s stay.
        s.cuePath = disc_.cuePath;
        std::string error;
        drive_ = cdrom::MapSimCdDrive('D', s, &error);
        EXPECT_NE(drive_, nullptr) << error;
        return drive_;
    }

    // Rips sectors [first, last] with the unit's parameters (ids 5000-5017) beside the defaults.
    RipResult Rip(int first, int last, std::map<int, int> params = {})
    {
        RipResult result;
        std::mutex lock;
        // emplace keeps a value the caller gave, so {5005, 216} wins over the default 190. The
        // range is assigned instead, so first and last win over any 5006 or 5007 in params.
        params.emplace(5000, 0);
        params.emplace(5001, 0);
        params.emplace(5002, 0);
        params.emplace(5005, 190);
        params[5006] = first;
        params[5007] = last;
        std::vector<int> ids, values;
        for (const auto& [id, value] : params) {
            ids.push_back(id);
            values.push_back(value);
        }
        // Pointers are taken once values is complete, because a push_back that reallocates would
        // leave earlier ones dangling.
        std::vector<void*> pointers;
        for (int& v : values)
            pointers.push_back(&v);
        CAspuDigCDRipper unit;
        CAspBuffer out;
        // The middle track has 450 * 2352 = 1058400 bytes, more than the 1048576 asked for here,
        // so the loop below must drain the ring while the unit runs.
        EXPECT_EQ(out.Allocate(1 << 20), 0);
        unit.AddOutput(&out);
        struct Sink {
            RipResult* result;
            std::mutex* lock;
        } sink{&result, &lock};
        // The callbacks capture nothing; they reach the result through the user value, which
        // carries the address of sink.
        unit.SetErrCallback(
            [](int code, const char*, intptr_t user) {
                auto* s = reinterpret_cast<Sink*>(user);
                std::lock_guard guard(*s->lock);
                s->result->errors.push_back(code);
            },
            intptr_t(&sink));
        unit.SetStatusCallback(
            [](int code, const void* value, intptr_t user) {
                auto* s = reinterpret_cast<Sink*>(user);
                if (code == kAspuStatusProgress) {
                    std::lock_guard guard(*s->lock);
                    s->result->lastProgress = *static_cast<const int*>(value);
                }
            },
            intptr_t(&sink));
        unit.SetParam(int(ids.size()), ids.data(), pointers.data());
        EXPECT_EQ(unit.Open(), 0);
        EXPECT_EQ(unit.Start(), 0);
        std::vector<uint8_t> block(1 << 20);
        // The bound lets a rip that never ends its output leave the loop instead of going round
        // forever.
        for (int rounds = 0; rounds < 200000; ++rounds) {
            int held = 0;
            out.GetDataSize(&held);
            if (held > 0) {
                int got = 0;
                out.Read(uint32_t(held), &got, block.data());
                // Read can answer a negative count, which must not move the end before the
                // beginning.
                result.pcm.insert(result.pcm.end(), block.begin(), block.begin() + std::max(got, 0));
                continue;
            }
            // Asked after the ring was found empty, so data still held when the end is marked is
            // taken first.
            if (out.IsEnded())
                break;
            if (platform::kernel::WaitUntilThreadBlocked(unit.WorkerThread())) {
                // The worker may have written or ended between the first look and its wait, so the
                // ring is looked at again. Time moves on by 50 ms when there is still nothing to
                // take.
                out.GetDataSize(&held);
                if (held == 0 && !out.IsEnded())
                    platform::test::AdvanceClock(50);
            }
        }
        // The unit holds the addresses of out and sink, and out is destroyed before unit, so the
        // unit is closed while both still exist.
        unit.Close();
        return result;
    }

    // Both ends are included: 300 to 749 gives 450 sectors.
    std::vector<uint8_t> Image(uint32_t first, uint32_t last) { return drive_->ReadImage(first, last - first + 1); }

    test_support::TempFolder temp_{"cdrip"};
    cdrom::SimCdSettings disc_;
    std::shared_ptr<cdrom::SimCdDrive> drive_;
};

// Compares without printing megabytes: the first differing sector.
inline ::testing::AssertionResult SamePcm(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want)
{
    // Equal sizes are also what keeps want[i] in range in the loop below.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size() << " ("
                                             << got.size() / 2352 << " vs " << want.size() / 2352 << " sectors)";
    for (size_t i = 0; i < got.size(); ++i) {
        // The sector counts from the start of the rip: byte 242256 is sector 103, which is disc
        // sector 403 when the rip began at 300.
        if (got[i] != want[i])
            return ::testing::AssertionFailure() << "first difference in sector " << i / 2352 << " byte " << i % 2352;
    }
    return ::testing::AssertionSuccess();
}
