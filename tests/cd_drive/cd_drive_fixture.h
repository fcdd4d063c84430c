// A clean ASPI and drive table with the manual clock, and simulated drives on noise discs.
#pragma once

#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

// Gives each test an empty ASPI and drive table under a manual clock, so that waits pass only when
// a test moves the time. MapDrive writes a disc into a folder named after its letter and maps a
// drive on it, which a manager built afterwards can scan. TearDown unmaps the drives before temp_,
// which holds the disc folders, is destroyed.
class CdDriveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        aspi::ResetForTests();
        platform::drives::ClearDrives();
    }
    void TearDown() override { platform::drives::ClearDrives(); }

    std::filesystem::path Folder(const std::string& name)
    {
        std::filesystem::path p = std::filesystem::path(temp_.path()) / name;
        std::filesystem::create_directories(p);
        return p;
    }
    // A drive on a disc of the given tracks at `letter`.
    std::shared_ptr<cdrom::SimCdDrive> MapDrive(char letter, const std::vector<test_support::SimTrackSpec>& tracks,
                                                cdrom::SimCdSettings identity = {},
                                                const std::vector<uint8_t>& cdText = {})
    {
        cdrom::SimCdSettings disc = test_support::WriteSimDisc(Folder(std::string(1, letter)), tracks, cdText);
        // Only the two paths come from the written disc, so any the caller set are replaced, while
        // its vendor, delay and MCI quirks stay.
        identity.cuePath = disc.cuePath;
        identity.cdTextPath = disc.cdTextPath;
        std::string error;
        auto drive = cdrom::MapSimCdDrive(letter, identity, &error);
        EXPECT_NE(drive, nullptr) << error;
        return drive;
    }

    test_support::TempFolder temp_{"cddrive"};
};
