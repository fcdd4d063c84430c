// Load and save through the platform layer's file calls on a drive letter mapped to a temporary
// folder: the files, their attributes and times, and saves broken at each step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "card/plugin/sdaudio/sd_audio_info.h"
#include "platform/drives/drives.h"
#include "platform/files/directory_volume.h"
#include "platform/files/files.h"
#include "tests/card_plugin/sample_card.h"

namespace sdaudio {
namespace {

namespace fs = std::filesystem;

// Puts a real host folder behind drive E:, so a test can look at the same files two ways: through
// the drive-letter calls that the code under test uses, and through HostFile and HostHas, which go
// straight to the host and see what was really written.
class MappedDrive : public testing::Test {
protected:
    void SetUp() override
    {
        // The process ID keeps test processes that run at the same time out of each other's
        // folder; remove_all clears what an earlier run with the same ID left.
        root_ = fs::temp_directory_path() / ("sdaudio-card-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "SD_AUDIO");
        platform::drives::MapDirectoryDrive('E', root_.string(), DRIVE_REMOVABLE);
        ASSERT_NE(SystemCardFiles(), nullptr);
    }
    void TearDown() override
    {
        platform::drives::UnmapDrive('E');
        // The card's files are read-only on the host too once their attributes are set.
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    // A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
    // comparison with the expected bytes.
    std::vector<uint8_t> HostFile(const char* name) const
    {
        std::ifstream in(root_ / "SD_AUDIO" / name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool HostHas(const char* name) const { return fs::exists(root_ / "SD_AUDIO" / name); }
    // Empties the card's folder and writes the sample catalogue onto it.
    CardFiles& FreshSampleCard()
    {
        for (const char* name : {"SD_AUDIO.PLM", "SD_AUDIO.TKM", "POB000.POM", "SD_AUDIO.plb", "SD_AUDIO.tkb",
                                 "POB000.pob"}) {
            const std::string path = kSampleDir + "\\" + name;
            // A saved card file is read-only and DeleteFileA refuses such a file, so the
            // attributes are reset first. Both results are ignored, as any of the six names may be
            // absent.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
        SampleCard().WriteTo(*SystemCardFiles(), kSampleDir);
        return *SystemCardFiles();
    }
    fs::path root_;
};

TEST_F(MappedDrive, NewCardGetsItsPlaylistManagerWithCardAttributes)
{
    // The times start at 1 so that the zeros expected below for the two absent files must have
    // been written by LoadCard.
    uint32_t times[3] = {1, 1, 1};
    int rc = -1;
    InfoPtr info = LoadCard(*SystemCardFiles(), &rc, {&times[0], &times[1], &times[2]});
    ASSERT_EQ(rc, 0);
    std::vector<uint8_t> expected(kPlmImageSize);
    InitNewPlaylistManager(expected.data());
    expected.resize(2560);
    EXPECT_EQ(HostFile("SD_AUDIO.PLM"), expected);
    EXPECT_FALSE(HostHas("SD_AUDIO.TKM"));
    EXPECT_FALSE(HostHas("POB000.POM"));
    EXPECT_EQ(GetFileAttributesA("E:\\SD_AUDIO\\SD_AUDIO.PLM"),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(times[0], SystemCardFiles()->ModificationTime("E:\\SD_AUDIO\\SD_AUDIO.PLM"));
    // Without this check the comparison above would also hold if both sides were 0.
    EXPECT_NE(times[0], 0u);
    EXPECT_EQ(times[1], 0u);
    EXPECT_EQ(times[2], 0u);
}

TEST_F(MappedDrive, LoadSaveRoundTripLeavesNoBackupAndSetsTheAttributes)
{
    FreshSampleCard();
    uint32_t times[3] = {};
    int rc = -1;
    InfoPtr info = LoadCard(*SystemCardFiles(), &rc, {&times[0], &times[1], &times[2]});
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(Snapshot(*info), SampleSnapshot());
    RenameCatalogue(info.get(), "Round trip");
    ASSERT_EQ(SdAudioInfoSave(info.get(), kSampleDrive), 0);

    // The files hold only the used front of the first two images: 512 * 7 = 3584 bytes of the
    // playlist manager and 1024 * 6 = 6144 of the track manager. The third file is the whole
    // image.
    EXPECT_EQ(HostFile("SD_AUDIO.PLM"), std::vector<uint8_t>(info->plm.begin(), info->plm.begin() + 512 * 7));
    EXPECT_EQ(HostFile("SD_AUDIO.TKM"), std::vector<uint8_t>(info->tkm.begin(), info->tkm.begin() + 1024 * 6));
    EXPECT_EQ(HostFile("POB000.POM"), std::vector<uint8_t>(info->pom.begin(), info->pom.end()));
    const char* names[] = {"SD_AUDIO.PLM", "SD_AUDIO.TKM", "POB000.POM"};
    for (int i = 0; i < 3; ++i) {
        const std::string path = kSampleDir + "\\" + names[i];
        EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE)
            << names[i];
        // LoadCard was given the addresses of these times, but they are compared with the files as
        // they stand after the save.
        EXPECT_EQ(times[i], SystemCardFiles()->ModificationTime(path)) << names[i];
    }
    for (const char* backup : {"SD_AUDIO.plb", "SD_AUDIO.tkb", "POB000.pob"})
        EXPECT_FALSE(HostHas(backup)) << backup;

    // A second load reads the catalogue back from the drive, so the comparison does not rest on
    // the object that was saved.
    int reload = -1;
    InfoPtr again = LoadCard(*SystemCardFiles(), &reload);
    ASSERT_EQ(reload, 0);
    CatalogueSnapshot expected = SampleSnapshot();
    // The whole name is zeroed before the 10 new bytes go in, so any tail of the old name left
    // behind by the rename counts as a difference.
    std::fill(expected.name.begin(), expected.name.end(), 0);
    std::memcpy(expected.name.data(), "Round trip", 10);
    EXPECT_EQ(Snapshot(*again), expected);
}

TEST_F(MappedDrive, EveryFailedSaveStepLeavesTheCatalogueItHad)
{
    // The helper gets a function instead of a card, so that it can ask for a freshly written
    // sample catalogue whenever it needs one.
    ExpectEveryFailedSaveStepKeepsTheCatalogue([&]() -> CardFiles& { return FreshSampleCard(); });
}

} // namespace
} // namespace sdaudio
