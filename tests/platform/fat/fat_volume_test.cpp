/*
 * Runs Win32 file calls on FAT images mapped as drive E: and checks them from the other side with
 * mtools and fsck.fat. Data goes both ways: files put in by mtools are read through the drive, and
 * files written through the drive are read back from the image. Where mtools fills a card, it does
 * so before the card is mapped. Handles are closed before the image is examined, so that sizes and
 * freed clusters have reached it. Each test runs once per Format, and the drives are reset before
 * and after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "card_calls.h"
#include "card_image.h"
#include "platform/fat/card_drive.h"
#include "platform/fat/fat_layout.h"
#include "platform/win32.h"

namespace {

using fat_test::CardImage;
using fat_test::FindNames;
using fat_test::ReadCardFile;
using fat_test::WriteCardFile;

// One kind of card to run the tests on: FAT width, size and the sector where the file system
// begins.
struct Format {
    int fatBits;
    int kilobytes;
    uint32_t partitionOffset;  // 0: the file system starts at sector 0
};

std::string FormatName(const ::testing::TestParamInfo<Format>& info) {
    // The offset has to show in the name because two formats are FAT12, and gtest needs distinct
    // names made of letters, digits and underscores. Format{12, 1024, 63} becomes
    // Fat12Partitioned.
    return "Fat" + std::to_string(info.param.fatBits) + (info.param.partitionOffset ? "Partitioned" : "Whole");
}

std::string Pattern(size_t size, unsigned seed) {
    std::string s(size, '\0');
    // Since i * 131 repeats every 256 bytes, all 512-byte sectors would look alike without the i /
    // 509 term, and a swapped sector would go unnoticed. With seed 1, byte 0 is 7 but byte 512 is
    // 8.
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 509) & 0xFF);
    return s;
}

class CardVolumeTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override { fat_test::ResetDrives(); }
    void TearDown() override { fat_test::ResetDrives(); }
    std::unique_ptr<CardImage> MakeImage(const std::string& label = {}) {
        return std::make_unique<CardImage>(GetParam().fatBits, GetParam().kilobytes, label, GetParam().partitionOffset);
    }
};

TEST_P(CardVolumeTest, FilesCopiedInByMtoolsReadBackThroughTheDrive) {
    auto image = MakeImage("CARDLABEL");
    ASSERT_EQ(image->Mtools("mmd", {"::/SD_AUDIO"}).exitCode, 0);
    // 2560 bytes fill exactly five sectors of 512, while the 70001 below end 369 bytes into their
    // last one, so both kinds of file end are read.
    const std::string plm = Pattern(2560, 1);
    const std::string big = Pattern(70001, 2);  // many clusters, an odd tail
    image->PutFile("/SD_AUDIO/SD_AUDIO.PLM", plm);
    image->PutFile("/A long file name.txt", "hello");
    image->PutFile("/lower.dat", big);
    image->PutFile("/EMPTY.TXT", "");
    auto reader = image->MapAs('E');
    ASSERT_NE(reader, nullptr);

    std::string content;
    EXPECT_EQ(ReadCardFile("E:\\SD_AUDIO\\SD_AUDIO.PLM", &content), ERROR_SUCCESS);
    EXPECT_EQ(content, plm);
    // Reads of 777 bytes do not line up with sectors: three of them give 2331 bytes and the last
    // one only 229.
    EXPECT_EQ(ReadCardFile("E:\\sd_audio\\sd_audio.plm", &content, 777), ERROR_SUCCESS);  // any case, odd reads
    EXPECT_EQ(content, plm);
    EXPECT_EQ(ReadCardFile("E:\\LOWER.DAT", &content, 1000), ERROR_SUCCESS);
    EXPECT_EQ(content, big);
    EXPECT_EQ(ReadCardFile("E:\\a long file name.TXT", &content), ERROR_SUCCESS);
    EXPECT_EQ(content, "hello");
    EXPECT_EQ(ReadCardFile("E:\\ALONGF~1.TXT", &content), ERROR_SUCCESS);  // the alias reaches it too
    EXPECT_EQ(content, "hello");
    EXPECT_EQ(ReadCardFile("E:\\EMPTY.TXT", &content), ERROR_SUCCESS);
    EXPECT_EQ(content, "");
    // A missing file and a missing folder on the way to it must give different errors.
    EXPECT_EQ(ReadCardFile("E:\\MISSING.TXT", &content), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadCardFile("E:\\NODIR\\X.TXT", &content), ERROR_PATH_NOT_FOUND);

    // The label CARDLABEL must not show up as a file, although FAT can keep a label as an entry in
    // the root folder.
    EXPECT_EQ(FindNames("E:\\*"),
              (std::vector<std::string>{"A long file name.txt", "EMPTY.TXT", "SD_AUDIO", "lower.dat"}));
    EXPECT_EQ(FindNames("E:\\SD_AUDIO\\*.PLM"), (std::vector<std::string>{"SD_AUDIO.PLM"}));
    EXPECT_EQ(GetFileAttributesA("E:\\SD_AUDIO") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);

    char label[32] = {};
    DWORD serial = 0;
    char system[16] = {};
    ASSERT_TRUE(GetVolumeInformationA("E:\\", label, sizeof label, &serial, nullptr, nullptr, system, sizeof system));
    EXPECT_STREQ(label, "CARDLABEL");
    EXPECT_EQ(serial, 0x1234ABCDu);
    EXPECT_STREQ(system, "FAT");
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_REMOVABLE);

    // Free space as mtools counts it.
    ULARGE_INTEGER toCaller{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\", &toCaller, &total, &free));
    const std::string mdir = image->Mtools("mdir", {"::/"}).output;
    std::smatch m;
    // mdir groups the digits with spaces. They must go before the conversion, because stoull stops
    // at the first one after a digit and would read "1 024" as 1.
    ASSERT_TRUE(std::regex_search(mdir, m, std::regex("([0-9 ]+) bytes free")));
    std::string digits = m[1];
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    EXPECT_EQ(free.QuadPart, std::stoull(digits));
}

TEST_P(CardVolumeTest, FilesWrittenThroughTheDriveReadBackWithMtools) {
    auto image = MakeImage();
    auto reader = image->MapAs('E');
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(CreateDirectoryA("E:\\SD_AUDIO", nullptr));
    ASSERT_TRUE(CreateDirectoryA("E:\\SD_AUDIO\\Deeper folder", nullptr));
    const std::string aob = Pattern(50000, 3);
    // The first part ends 32 bytes into a sector (39 * 512 = 19968), so the append must fill up a
    // sector already in use and then lengthen the cluster chain.
    ASSERT_EQ(WriteCardFile("E:\\SD_AUDIO\\AOB001.SA1", aob.substr(0, 20000)), ERROR_SUCCESS);
    ASSERT_EQ(fat_test::AppendCardFile("E:\\SD_AUDIO\\AOB001.SA1", aob.substr(20000)), ERROR_SUCCESS);
    ASSERT_EQ(WriteCardFile("E:\\SD_AUDIO\\Deeper folder\\A rather long name, with commas.txt", "long"), ERROR_SUCCESS);
    ASSERT_EQ(WriteCardFile("E:\\readme.txt", "lower"), ERROR_SUCCESS);
    ASSERT_EQ(WriteCardFile("E:\\MiXed.Txt", "mixed"), ERROR_SUCCESS);
    // Shift-JIS names: one that fits 8.3, one with 0x5C as a trail byte, and a long one.
    ASSERT_EQ(WriteCardFile("E:\\\x83\x65\x83\x58\x83\x67.txt", "tesuto"), ERROR_SUCCESS);
    // The trail byte 0x5C is also the backslash, so splitting the path byte by byte would take the
    // first half of the character for a folder name.
    ASSERT_EQ(WriteCardFile("E:\\\x95\x5C.TXT", "hyou"), ERROR_SUCCESS);
    // Seven characters of two bytes each make 14 bytes, too many for the eight of a short name.
    ASSERT_EQ(WriteCardFile("E:\\\x83\x65\x83\x58\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8B.txt", "test file"),
              ERROR_SUCCESS);

    EXPECT_EQ(image->Fsck().exitCode, 0) << image->Fsck().output;
    EXPECT_EQ(image->GetFile("/SD_AUDIO/AOB001.SA1"), aob);
    EXPECT_EQ(image->GetFile("/SD_AUDIO/Deeper folder/A rather long name, with commas.txt"), "long");
    EXPECT_EQ(image->GetFile("/readme.txt"), "lower");
    // The name went in as code page 932 and is asked for here in Unicode, so this also checks the
    // conversion made for the long name.
    EXPECT_EQ(image->GetFile("/\u30c6\u30b9\u30c8\u30d5\u30a1\u30a4\u30eb.txt"), "test file");
    const auto tree = image->Tree();
    for (const char* expected : {"::/MiXed.Txt", "::/readme.txt", "::/SD_AUDIO/", "::/SD_AUDIO/AOB001.SA1",
                                 "::/SD_AUDIO/Deeper folder/", "::/\u30c6\u30b9\u30c8\u30d5\u30a1\u30a4\u30eb.txt"}) {
        EXPECT_NE(std::find(tree.begin(), tree.end(), expected), tree.end()) << expected;
    }
    // An 8.3 Shift-JIS name is stored as its code page 932 bytes; a 0x5C trail byte, which single-byte tools
    // refuse in an 8.3 name, keeps a long name with "_" in its alias.
    const std::string raw = fat_test::ReadWholeFile(image->Path());
    // A short entry holds eight bytes of name and three of extension, without the dot: six bytes,
    // two spaces and TXT. The trail bytes 0x65 and 0x67 are also the letters e and g, and raising
    // the case byte by byte would have spoiled them.
    EXPECT_NE(raw.find(std::string("\x83\x65\x83\x58\x83\x67  TXT", 11)), std::string::npos);
    EXPECT_EQ(raw.find(std::string("\x95\x5C      TXT", 11)), std::string::npos);
    EXPECT_EQ(image->GetFile("/\u8868.TXT"), "hyou");
    std::string content;
    EXPECT_EQ(ReadCardFile("E:\\\x95\x5C.txt", &content), ERROR_SUCCESS);
    EXPECT_EQ(content, "hyou");
    EXPECT_EQ(ReadCardFile("E:\\\x83\x65\x83\x58\x83\x67.TXT", &content), ERROR_SUCCESS);
    EXPECT_EQ(content, "tesuto");
}

TEST_P(CardVolumeTest, RenameRefusesAnExistingTargetAndMovesAcrossFolders) {
    auto image = MakeImage();
    image->Mtools("mmd", {"::/ONE", "::/TWO"});
    image->PutFile("/ONE/TMP001.SA1", "new audio");
    image->PutFile("/ONE/AOB001.SA1", "old audio");
    auto reader = image->MapAs('E');

    // MoveFileA carries no flag for replacing, so the existing target must be refused and both
    // files stay until the old one is deleted.
    EXPECT_FALSE(MoveFileA("E:\\ONE\\TMP001.SA1", "E:\\ONE\\AOB001.SA1"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(DeleteFileA("E:\\ONE\\AOB001.SA1"));
    ASSERT_TRUE(MoveFileA("E:\\ONE\\TMP001.SA1", "E:\\ONE\\AOB001.SA1"));
    ASSERT_TRUE(MoveFileA("E:\\ONE", "E:\\TWO\\Moved folder"));  // its ".." now names TWO
    // A folder moved below itself would hang in a loop that no path from the root reaches.
    EXPECT_FALSE(MoveFileA("E:\\TWO", "E:\\TWO\\Moved folder\\Inside"));
    // The target name already finds a file here, but it is the one being renamed, so this must not
    // count as an existing target.
    ASSERT_TRUE(MoveFileA("E:\\TWO\\Moved folder\\AOB001.SA1", "E:\\TWO\\Moved folder\\aob001.sa1"));  // case only

    EXPECT_EQ(image->Tree(), (std::vector<std::string>{"::/TWO/", "::/TWO/Moved folder/",
                                                       "::/TWO/Moved folder/aob001.sa1"}));
    EXPECT_EQ(image->GetFile("/TWO/Moved folder/aob001.sa1"), "new audio");
    // fsck.fat checks the cluster in "..", so a moved folder still pointing to its old parent
    // would be reported.
    const auto fsck = image->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

    // TWO still holds the moved folder. Each error is read directly after its call, before another
    // call can replace it.
    EXPECT_FALSE(RemoveDirectoryA("E:\\TWO"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileA("E:\\TWO"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A card that stops taking writes at any point of a rename: the moved file is still found under one of
// its two names (mtools reads it), and what fsck.fat finds is at most what a cut leaves behind (clusters
// of the given-up file, or two names of one file), never a file without a name. A change of case only
// has one entry to rewrite: where it fits in its own slots the card stays clean at every cut.
TEST_P(CardVolumeTest, ARenameCutAtAnyWriteKeepsTheFileUnderOneOfItsNames) {
    // Tells the checks what a cut may leave on the card. The last three kinds change only the
    // case, so looking up either name finds the file and the listing has to decide.
    enum class Spelling {
        kOtherName,
        kInPlace,              // one sector write
        kInPlaceAcrossSectors, // its long name spans two sectors: a cut may mix the two cases
        kMoved,                // a longer entry than its slots hold: written anew, then the old one goes
    };
    // Paths are in the form mtools takes, and layerPath turns them into drive paths.
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool replaces;
        Spelling spelling;
        int filesBefore;  // files written in the folder first, to place the entry
    };
    const Case table[] = {
        {"replacing in one folder", "/ONE/TMP001.SA1", "/ONE/AOB001.SA1", true, Spelling::kOtherName, 0},
        {"replacing across folders", "/ONE/TMP001.SA1", "/TWO/AOB001.SA1", true, Spelling::kOtherName, 0},
        {"to a new long name", "/ONE/TMP001.SA1", "/TWO/A long new name.SA1", false, Spelling::kOtherName, 0},
        {"case of an 8.3 name", "/ONE/AOB001.SA1", "/ONE/aob001.sa1", false, Spelling::kInPlace, 0},
        {"case of a long name", "/ONE/A long name.SA1", "/ONE/A LONG NAME.sa1", false, Spelling::kInPlace, 0},
        {"case of a long name across sectors", "/ONE/A long name.SA1", "/ONE/A LONG NAME.sa1", false,
         Spelling::kInPlaceAcrossSectors, 13},
        {"case needing a long name", "/ONE/TMP001.SA1", "/ONE/Tmp001.SA1", false, Spelling::kMoved, 0},
    };
    // Different sizes and seeds, so the contents alone tell which file stands under a name.
    const std::string moved = Pattern(9000, 3), old = Pattern(5000, 4);
    auto layerPath = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return "E:" + path;
    };
    // The cast is needed because tolower is undefined for negative values, which a plain char may
    // hold.
    auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const Case& c : table) {
        bool completed = false;
        // Each round lets one more write through, until the rename completes. The image is made
        // anew because a cut may leave the old one damaged.
        for (unsigned cut = 0; !completed && cut < 40; ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", writes before the cut: " + std::to_string(cut));
            auto image = MakeImage();
            image->Mtools("mmd", {"::/ONE", "::/TWO"});
            // With 13 files, "." and "..", 15 of the 16 entries of the first sector are taken, so
            // the three entries of "A long name.SA1" run into the next sector. With none they stay
            // within one.
            for (int i = 0; i < c.filesBefore; ++i) image->PutFile("/ONE/F" + std::to_string(10 + i) + ".BIN", "f");
            image->PutFile(c.from, moved);
            if (c.replaces) image->PutFile(c.to, old);
            {
                auto reader = image->MapAs('E');
                reader->CutWritesAfter(cut);
                // The replace flag is passed in every case, also where no target exists or the
                // target is the file itself.
                completed = MoveFileExA(layerPath(c.from).c_str(), layerPath(c.to).c_str(), MOVEFILE_REPLACE_EXISTING);
                reader->CutWritesAfter(std::nullopt);
                fat_test::ResetDrives();
            }
            bool atFrom = false, atTo = false;
            const std::string underFrom = image->GetFile(c.from, &atFrom), underTo = image->GetFile(c.to, &atTo);
            // The whole contents must be found under at least one name. An entry with a wrong size
            // or chain does not count.
            EXPECT_TRUE((atFrom && underFrom == moved) || (atTo && underTo == moved)) << "the file lost its name";
            if (atTo && underTo != moved) {
                // If the target does not hold the moved file yet, it must still be the complete
                // old one, not a mixture.
                EXPECT_EQ(underTo, old);
            }
            const auto fsck = image->Fsck();
            if (c.spelling != Spelling::kOtherName) {
                // mtools finds either spelling of one name: the listing shows which entries stand.
                std::vector<std::string> listed;
                for (const auto& line : image->Tree()) {
                    if (sameIgnoringCase(line, std::string("::") + c.from)) listed.push_back(line);
                }
                const std::vector<std::string> oldName{std::string("::") + c.from}, newName{std::string("::") + c.to};
                if (completed) {
                    // One entry only, in the new spelling: a second one left in the old spelling
                    // would make this list longer.
                    EXPECT_EQ(listed, newName);
                } else if (c.spelling == Spelling::kMoved) {
                    ASSERT_FALSE(listed.empty());
                    // The new entry is written before the old one goes, so a cut may leave one or
                    // both, but no third spelling.
                    for (const auto& line : listed) EXPECT_TRUE(line == oldName[0] || line == newName[0]) << line;
                } else {
                    // Rewriting in place must leave exactly one entry. Across two sectors its
                    // spelling may be half old and half new, so only the case within one sector is
                    // compared.
                    ASSERT_EQ(listed.size(), 1u);
                    if (c.spelling == Spelling::kInPlace) {
                        EXPECT_TRUE(listed == oldName || listed == newName) << listed[0];
                    }
                }
                if (completed || c.spelling != Spelling::kMoved) {
                    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
                } else {
                    EXPECT_EQ(fsck.output.find("Recovering"), std::string::npos) << fsck.output;
                }
            } else if (completed) {
                // Checked only for names that really differ, since after a change of case the old
                // spelling still finds the file.
                EXPECT_FALSE(atFrom);
                EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
            } else {
                // Only the traces a cut may leave: nothing of the moved file's own is reported missing.
                EXPECT_EQ(fsck.output.find("Recovering"), std::string::npos) << fsck.output;
            }
        }
        EXPECT_TRUE(completed) << c.name;
    }
}

TEST_P(CardVolumeTest, DeletedOpenFileKeepsItsClustersUntilClosed) {
    auto image = MakeImage();
    auto reader = image->MapAs('E');
    const std::string data = Pattern(9000, 4);
    ASSERT_EQ(WriteCardFile("E:\\KEEP.BIN", data), ERROR_SUCCESS);
    // Without sharing for deletion the open handle would make DeleteFileA fail.
    HANDLE h = CreateFileA("E:\\KEEP.BIN", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DeleteFileA("E:\\KEEP.BIN"));
    // Had the deletion already freed the clusters, this file of equal size could be given them,
    // and the read below would return its pattern.
    ASSERT_EQ(WriteCardFile("E:\\OTHER.BIN", Pattern(9000, 5)), ERROR_SUCCESS);  // must not take KEEP's clusters
    std::string back(data.size(), '\0');
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, back.data(), static_cast<DWORD>(back.size()), &got, nullptr));
    EXPECT_EQ(back, data);
    // The clusters may be freed only now, so closing must come before fsck.fat looks for lost
    // ones.
    CloseHandle(h);
    EXPECT_EQ(image->Tree(), (std::vector<std::string>{"::/OTHER.BIN"}));
    const auto fsck = image->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;  // no cluster left behind
}

TEST_P(CardVolumeTest, TruncateAndSeekPastTheEndReadZeros) {
    auto image = MakeImage();
    auto reader = image->MapAs('E');
    ASSERT_EQ(WriteCardFile("E:\\F.BIN", Pattern(6000, 6)), ERROR_SUCCESS);
    HANDLE h = CreateFileA("E:\\F.BIN", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // SetEndOfFile cuts at the file pointer, which therefore has to be placed first.
    SetFilePointer(h, 100, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    // Moving the pointer alone does not lengthen the file; the write does. The cluster that keeps
    // the first 100 bytes held the old pattern behind them, so the gap has to be cleared, or these
    // bytes would come back.
    SetFilePointer(h, 3000, nullptr, FILE_BEGIN);  // a gap of 2900 bytes, then data
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "tail", 4, &written, nullptr));
    EXPECT_EQ(GetFileSize(h, nullptr), 3004u);
    CloseHandle(h);
    const std::string expected = Pattern(6000, 6).substr(0, 100) + std::string(2900, '\0') + "tail";
    EXPECT_EQ(image->GetFile("/F.BIN"), expected);
    const auto fsck = image->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// The third format repeats the small FAT12 card with the file system starting at sector 63, so a
// sector number used without the offset would reach the wrong place.
INSTANTIATE_TEST_SUITE_P(Formats, CardVolumeTest,
                         ::testing::Values(Format{12, 1024, 0}, Format{16, 8192, 0}, Format{12, 1024, 63}),
                         FormatName);

}  // namespace
