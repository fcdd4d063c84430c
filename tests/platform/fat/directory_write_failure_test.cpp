// A directory write the card refuses while it stays in: the call fails and leaves the folders as they were
// before it (or, where only the freeing of clusters was refused, as it leaves them); in the same mount the
// layer lists what the card holds, the next calls work, and fsck.fat finds nothing at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card_calls.h"
#include "card_image.h"
#include "platform/fat/card_drive.h"
#include "platform/win32.h"

namespace {

using fat_test::CardImage;

using Lister = std::function<std::vector<std::pair<std::string, bool>>(const std::string& folder)>;

// The tree in the lines of `mdir -/ -b`: "::/A/B.TXT" and "::/DIR/", sorted.
std::vector<std::string> TreeOf(const Lister& list) {
    // The root goes in as the empty string and folders without a closing slash, so a folder ONE
    // yields "::/ONE/" and walk("/ONE") then yields "::/ONE/F10.BIN". Sorting takes out the order
    // of the entries on the card, so that lists from different sources can be compared whole.
    std::vector<std::string> lines;
    std::function<void(const std::string&)> walk = [&](const std::string& folder) {
        for (const auto& [name, isFolder] : list(folder)) {
            const std::string path = folder + "/" + name;
            lines.push_back("::" + path + (isFolder ? "/" : ""));
            if (isFolder) walk(path);
        }
    };
    walk("");
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What FindFirstFile and FindNextFile show on E:.
std::vector<std::string> LayerTree() {
    return TreeOf([](const std::string& folder) {
        // The root gives "E:\*" and "/ONE" gives "E:\ONE\*".
        std::string pattern = "E:" + folder + "/*";
        std::replace(pattern.begin(), pattern.end(), '/', '\\');
        std::vector<std::pair<std::string, bool>> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            const std::string name = data.cFileName;
            const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Following "." would list the same folder again without end, and ".." would climb
            // back to the parent, so neither may reach the walk.
            if (name != "." && name != "..") names.emplace_back(name, isFolder);
        } while (FindNextFileA(find, &data));
        FindClose(find);
        return names;
    });
}

// What a mount of its own, made now, shows of the card.
std::vector<std::string> FreshMountTree(const CardImage& image) {
    // The volume reads through a reader of its own, so the list comes from the image and not from
    // what the mount on E: remembers.
    const auto volume = platform::fat::MakeCardVolume(image.OpenReader());
    return TreeOf([&](const std::string& folder) {
        std::vector<platform::files::FileInfo> infos;
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a lambda returning
        // a vector cannot do.
        EXPECT_EQ(volume->List(folder, &infos), ERROR_SUCCESS) << folder;
        std::vector<std::pair<std::string, bool>> names;
        for (const auto& info : infos) names.emplace_back(info.name, (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        return names;
    });
}

// The parameter is the FAT width.
class DirectoryWriteFailureTest : public ::testing::TestWithParam<int> {
protected:
    std::unique_ptr<CardImage> MakeImage() const {
        // The FAT width follows from the number of clusters, and FAT16 needs at least 4085 of
        // them. 1024 KB has only 2048 sectors of 512 bytes, while 8192 KB has 16384.
        return std::make_unique<CardImage>(GetParam(), GetParam() == 12 ? 1024 : 8192);
    }
    void SetUp() override { fat_test::ResetDrives(); }
    void TearDown() override { fat_test::ResetDrives(); }
};

// Each call is repeated on a restored card with the refused write moved one further on, until the
// call succeeds although a refusal was set. In this way the refusal walks through the call's
// writes one by one.
TEST_P(DirectoryWriteFailureTest, ARefusedWriteLeavesTheFoldersAsTheCardHoldsThem) {
    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    // In ONE the long name's entries cross a sector boundary, and a new long name crosses the next one.
    const Case table[] = {
        {"a new long name",
         [] {
             HANDLE h = CreateFileA("E:\\ONE\\A new long name, longer.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                    nullptr);
             // Closing counts as part of the call, so a failure reported only by CloseHandle makes
             // the case fail too.
             return h != INVALID_HANDLE_VALUE && CloseHandle(h);
         }},
        {"a new folder", [] { return CreateDirectoryA("E:\\ONE\\A new folder, longer name", nullptr) != FALSE; }},
        {"a deletion", [] { return DeleteFileA("E:\\ONE\\A long name.SA1") != FALSE; }},
        {"a change of case",
         [] { return MoveFileA("E:\\ONE\\A long name.SA1", "E:\\ONE\\A LONG NAME.sa1") != FALSE; }},
        {"a rename replacing a file",
         [] {
             return MoveFileExA("E:\\ONE\\A long name.SA1", "E:\\ONE\\OLD.SA1", MOVEFILE_REPLACE_EXISTING) != FALSE;
         }},
        {"a rename to a new long name",
         [] { return MoveFileA("E:\\ONE\\A long name.SA1", "E:\\ONE\\Another long name.SA1") != FALSE; }},
        {"a move to another folder",
         [] { return MoveFileA("E:\\ONE\\A long name.SA1", "E:\\TWO\\A long name.SA1") != FALSE; }},
    };
    const auto card = MakeImage();
    const CardImage& image = *card;
    image.Mtools("mmd", {"::/ONE", "::/TWO"});
    // These 13 files, with "." and "..", take 15 of the 16 entries of 32 bytes in a 512-byte
    // sector. The 15 characters of "A long name.SA1" need two long-name entries and a short one,
    // which land in slots 15, 16 and 17, across the boundary.
    for (int i = 10; i < 23; ++i) image.PutFile("/ONE/F" + std::to_string(i) + ".BIN", "f");
    image.PutFile("/ONE/A long name.SA1", std::string(9000, 'm'));
    image.PutFile("/ONE/OLD.SA1", std::string(5000, 'o'));
    // OLD.SA1 takes slot 18 and these ten files slots 19 to 28. The 27 characters of "A new long
    // name, longer.txt" need four entries, 29 to 32, and slot 32 opens the third sector.
    for (int i = 10; i < 20; ++i) image.PutFile("/ONE/G" + std::to_string(i) + ".BIN", "g");
    // Every round starts from these bytes, because the round before it has changed the card.
    const std::string blank = fat_test::ReadWholeFile(image.Path());
    const auto before = image.Tree();

    for (const Case& c : table) {
        std::vector<std::string> after;
        bool completed = false;
        // The first round meets no refusal and shows what the call makes of the folders.
        for (int refused = -1; !completed && refused < 40; ++refused) {
            SCOPED_TRACE(std::string(c.name) + ", writes before the refused one: " + std::to_string(refused));
            // The card is restored before it is mapped, so the new mount starts from the old
            // contents. The mount of the previous round is already gone by then.
            fat_test::WriteWholeFile(image.Path(), blank);
            auto reader = image.MapAs('E');
            ASSERT_NE(reader, nullptr);
            if (refused >= 0) reader->FailWriteAfter(static_cast<unsigned>(refused));
            const bool done = c.call();
            // The limit is lifted here because the calls further down must be able to write
            // through this same mount.
            reader->CutWritesAfter(std::nullopt);
            const auto listed = LayerTree();
            if (refused < 0) {
                ASSERT_TRUE(done);
                after = listed;
                // If the call changed nothing, before and after would be equal and the later
                // comparisons could not tell a failure from a success.
                ASSERT_NE(after, before);
            } else {
                // The round without a refusal leaves completed false, or the loop would end before
                // the first refused write.
                completed = done;
                if (done) {
                    EXPECT_EQ(listed, after);
                } else {
                    // A failed call may leave one of the two whole states, but no mixture such as
                    // a file under both names or under none.
                    EXPECT_TRUE(listed == before || listed == after) << ::testing::PrintToString(listed);
                }
            }
            // The mapped mount, mtools and a new mount must agree, so a change kept only in the
            // mount's memory shows up here.
            EXPECT_EQ(listed, image.Tree());
            EXPECT_EQ(listed, FreshMountTree(image));

            // The same mount goes on from what the card holds.
            EXPECT_EQ(fat_test::WriteCardFile("E:\\ONE\\Next file.txt", "next"), ERROR_SUCCESS);
            EXPECT_TRUE(MoveFileA("E:\\ONE\\Next file.txt", "E:\\TWO\\Next.txt"));
            EXPECT_TRUE(DeleteFileA("E:\\ONE\\F10.BIN"));
            const auto later = LayerTree();
            EXPECT_EQ(later, image.Tree());
            EXPECT_NE(std::find(later.begin(), later.end(), "::/TWO/Next.txt"), later.end());
            EXPECT_EQ(std::find(later.begin(), later.end(), "::/ONE/F10.BIN"), later.end());
            // The mount is dropped before the last comparison, so what it listed must by now stand
            // on the card.
            fat_test::ResetDrives();
            EXPECT_EQ(later, FreshMountTree(image));
            const auto fsck = image.Fsck();
            EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
            // An EXPECT does not stop the test, so without this the following rounds could repeat
            // the same failure many times.
            if (HasFailure()) return;
        }
        // Stays false when 40 rounds were not enough for the call to get through.
        EXPECT_TRUE(completed) << c.name;
    }
}

// A handle open on a file renamed over another keeps writing to the entry that names the file on the card,
// whichever write was refused.
TEST_P(DirectoryWriteFailureTest, AnOpenFileFollowsItsNameWhateverWriteARenameHadRefused) {
    const auto card = MakeImage();
    const CardImage& image = *card;
    image.Mtools("mmd", {"::/ONE"});
    image.PutFile("/ONE/A long name.SA1", std::string(3000, 'm'));
    image.PutFile("/ONE/OLD.SA1", std::string(5000, 'o'));
    const std::string blank = fat_test::ReadWholeFile(image.Path());
    const std::string tail(7000, 't');
    bool completed = false;
    for (unsigned refused = 0; !completed && refused < 40; ++refused) {
        SCOPED_TRACE("writes before the refused one: " + std::to_string(refused));
        fat_test::WriteWholeFile(image.Path(), blank);
        auto reader = image.MapAs('E');
        ASSERT_NE(reader, nullptr);
        // Sharing for deletion is what lets the file be renamed while this handle is open.
        HANDLE h = CreateFileA("E:\\ONE\\A long name.SA1", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Set only after the file is open, so that the count starts with the writes of the rename.
        reader->FailWriteAfter(refused);
        completed = MoveFileExA("E:\\ONE\\A long name.SA1", "E:\\ONE\\OLD.SA1", MOVEFILE_REPLACE_EXISTING) != FALSE;
        reader->CutWritesAfter(std::nullopt);
        // The tail starts at byte 3000 and ends at 10000, so both the size in the entry and the
        // cluster chain must grow after the rename.
        SetFilePointer(h, 0, nullptr, FILE_END);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr));
        EXPECT_TRUE(CloseHandle(h));
        fat_test::ResetDrives();

        const auto tree = image.Tree();
        // A refused rename may leave either name, so the listing decides which one to read. The
        // old name goes first: while it stands, it must lead to the written data.
        const bool underOld = std::find(tree.begin(), tree.end(), "::/ONE/A long name.SA1") != tree.end();
        const std::string content = image.GetFile(underOld ? "/ONE/A long name.SA1" : "/ONE/OLD.SA1");
        // Writing to the wrong entry would leave a file of 3000 bytes or other contents here. Only
        // the size is printed, not 10000 bytes of text.
        EXPECT_TRUE(content == std::string(3000, 'm') + tail) << "size " << content.size();
        const auto fsck = image.Fsck();
        EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
        if (HasFailure()) return;
    }
    EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(Formats, DirectoryWriteFailureTest, ::testing::Values(12, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return "Fat" + std::to_string(info.param); });

}  // namespace
