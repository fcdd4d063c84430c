// The write-back of open files: the FAT and directory entry of a file being written wait in memory, so
// the card stays consistent at every moment (a crash loses only the unflushed tail), and land in order
// at a flush, a path call, the close or the end of the mount; a refused write, a full card or a changed
// card never leaves a card that fsck.fat faults.
#include <gtest/gtest.h>

#include <string>

#include "card_image.h"
#include "platform/drives/drives.h"
#include "platform/win32.h"

namespace {

using fat_test::CardImage;

class WriteBackTest : public ::testing::Test {
protected:
    void SetUp() override { fat_test::ResetDrives(); }
    void TearDown() override { fat_test::ResetDrives(); }

    static HANDLE Create(const char* path)
    {
        return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    }
    static DWORD Write(HANDLE h, const std::string& bytes)
    {
        DWORD written = 0;
        return WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) ? ERROR_SUCCESS : GetLastError();
    }
    static std::string Chunk(char c, size_t n = 10000) { return std::string(n, c); }

    static void ExpectClean(const CardImage& card, const char* when)
    {
        const auto fsck = card.Fsck();
        EXPECT_EQ(fsck.exitCode, 0) << when << "\n" << fsck.output;
    }
};

TEST_F(WriteBackTest, OpenFileMetadataLandsInOrderAtPathCallsAndTheEndOfTheMount)
{
    CardImage card(16, 8 * 1024);
    card.PutFile("/OLD.TXT", "old");
    auto reader = card.MapAs('E');
    HANDLE h = Create("E:\\F.BIN");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(Write(h, Chunk('a')), ERROR_SUCCESS);
    ASSERT_EQ(Write(h, Chunk('b')), ERROR_SUCCESS);
    // A crash now: the card shows the file as it was created, and nothing is lost or cross-linked.
    ExpectClean(card, "while writing");
    EXPECT_EQ(card.GetFile("/F.BIN"), "");

    // A path call sees, and lands, what the open file wrote.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA("E:\\F.BIN", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 20000u);
    ExpectClean(card, "after a path call");
    EXPECT_EQ(card.GetFile("/F.BIN"), Chunk('a') + Chunk('b'));

    // The drive goes while the file is open; its close still lands the rest.
    ASSERT_EQ(Write(h, Chunk('c')), ERROR_SUCCESS);
    platform::drives::ClearDrives();
    ASSERT_TRUE(FlushFileBuffers(h));
    EXPECT_EQ(card.GetFile("/F.BIN").size(), 30000u);
    ASSERT_EQ(Write(h, Chunk('d', 5)), ERROR_SUCCESS);
    CloseHandle(h);
    ExpectClean(card, "after the close");
    EXPECT_EQ(card.GetFile("/F.BIN"), Chunk('a') + Chunk('b') + Chunk('c') + Chunk('d', 5));
    EXPECT_EQ(card.GetFile("/OLD.TXT"), "old");
}

TEST_F(WriteBackTest, RefusedWritesInTheMiddleLeaveAConsistentCard)
{
    struct Case {
        const char* what;
        bool protect; // write protection after the first write, else a card that fills up
    };
    for (const Case& c : {Case{"write protected", true}, Case{"full", false}}) {
        CardImage card(12, 256);
        auto reader = card.MapAs('E');
        HANDLE h = Create("E:\\F.BIN");
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.what;
        ASSERT_EQ(Write(h, Chunk('a')), ERROR_SUCCESS) << c.what;
        std::string kept = Chunk('a');
        DWORD refused = ERROR_SUCCESS;
        if (c.protect) {
            reader->SetWriteProtected(true);
            refused = Write(h, Chunk('b'));
        } else {
            for (char k = 'b'; refused == ERROR_SUCCESS && k <= 'z'; ++k) {
                refused = Write(h, Chunk(k, 50000));
                if (refused == ERROR_SUCCESS)
                    kept += Chunk(k, 50000);
            }
        }
        EXPECT_EQ(refused, DWORD(c.protect ? ERROR_WRITE_PROTECT : ERROR_DISK_FULL)) << c.what;
        CloseHandle(h);
        reader->SetWriteProtected(false);
        ExpectClean(card, c.what);
        // A protected card never took the metadata: the file stays as created. A full one keeps what fit.
        EXPECT_EQ(card.GetFile("/F.BIN"), c.protect ? std::string() : kept) << c.what;
        // The drive serves the card as it is afterwards.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExA("E:\\F.BIN", GetFileExInfoStandard, &data)) << c.what;
        EXPECT_EQ(data.nFileSizeLow, c.protect ? 0u : kept.size()) << c.what;
        fat_test::ResetDrives();
    }
}

TEST_F(WriteBackTest, ACardChangedUnderAnOpenFileGetsNoneOfItsMetadata)
{
    CardImage card(16, 8 * 1024);
    auto reader = card.MapAs('E');
    HANDLE h = Create("E:\\F.BIN");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(Write(h, Chunk('a')), ERROR_SUCCESS);
    reader->SetPresent(false);
    reader->SetPresent(true); // another card as far as the drive can tell
    EXPECT_NE(Write(h, Chunk('b')), DWORD(ERROR_SUCCESS));
    CloseHandle(h);
    ExpectClean(card, "after the change");
    EXPECT_EQ(card.GetFile("/F.BIN"), "");
}

} // namespace
