#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("orvella-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        platform::drives::ClearDrives();
        platform::drives::MapDirectoryDrive('Q', root_.string());
    }
    void TearDown() override {
        platform::drives::ClearDrives();
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

TEST_F(FilesTest, SecondOpenWithoutSharingIsASharingViolation) {
    HANDLE a = CreateFileA("Q:\\a.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = CreateFileA("q:/A.BIN", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    EXPECT_EQ(b, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    HANDLE c = CreateFileA("Q:\\a.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    EXPECT_NE(c, INVALID_HANDLE_VALUE);
    CloseHandle(c);
    CloseHandle(a);
}

}  // namespace
