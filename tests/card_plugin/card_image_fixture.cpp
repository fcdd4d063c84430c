/*
 * Shares one card image among the tests of a suite and puts it on a drive letter for each of them.
 * Suite setup makes the image and starts the card connections; SetUp then maps the image, and
 * TearDown empties SD_AUDIO and takes the drive away. Files put elsewhere on the card therefore
 * stay for later tests. The file helpers use Win32 calls on the mapped letter, so they work only
 * while a test has the card mapped, whereas FsckProblems asks the image itself.
 */
#include "tests/card_plugin/card_image_fixture.h"

#include "card/plugin/device/card_connections.h"
#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"
#include "platform/scsi/scsi_devices.h"

namespace cardplug_test {

std::unique_ptr<fat_test::CardImage> CardImageTest::image_;
std::shared_ptr<scsi::SimCardReader> CardImageTest::reader_;

// The slots reach their cards through the card access library, which the suite starts as the device
// layer's open does.
void CardImageTest::SetUpTestSuite()
{
    image_ = std::make_unique<fat_test::CardImage>(16, 32 * 1024, "CARD");
    ASSERT_EQ(cardplug::StartConnections(true), 0u);
}

void CardImageTest::TearDownTestSuite()
{
    // Connections stop before the image goes, the reverse of the order they were set up in.
    cardplug::StopConnections(true);
    image_.reset();
}

void CardImageTest::SetUp()
{
    platform::drives::ClearDrives();
    scsi::DetachDisk(kCardLetter);
    reader_ = image_->MapAs(kCardLetter);
    ASSERT_NE(reader_, nullptr);
    // The result is not checked, because the folder already exists from the second test on.
    CreateDirectoryA(CardPath("\\SD_AUDIO").c_str(), nullptr);
}

void CardImageTest::TearDown()
{
    // Every test leaves an empty SD_AUDIO folder behind for the next.
    EmptyCardFolder("\\SD_AUDIO");
    platform::drives::ClearDrives();
    scsi::DetachDisk(kCardLetter);
    reader_.reset();
}

std::string CardImageTest::CardPath(const std::string& path) { return std::string(1, kCardLetter) + ":" + path; }

void CardImageTest::PutCardFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string full = CardPath(path);
    // CREATE_ALWAYS is refused on an existing hidden or read-only file, so the attributes are
    // reset first. For a new file this call merely fails.
    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE f = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << full;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
    CloseHandle(f);
}

// A missing file and an empty one both give no bytes; `ok` tells them apart.
std::vector<uint8_t> CardImageTest::GetCardFile(const std::string& path, bool* ok)
{
    std::vector<uint8_t> bytes;
    HANDLE f = CreateFileA(CardPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ok != nullptr)
        *ok = f != INVALID_HANDLE_VALUE;
    if (f == INVALID_HANDLE_VALUE)
        return bytes;
    uint8_t buffer[65536];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file.
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(f);
    return bytes;
}

bool CardImageTest::CardHas(const std::string& path)
{
    return GetFileAttributesA(CardPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> CardImageTest::CardFiles(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(CardPath(pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

void CardImageTest::EmptyCardFolder(const std::string& folder)
{
    // CardFiles has closed its search before the first deletion, so no listing is open while files
    // vanish.
    for (const std::string& name : CardFiles(folder + "\\*")) {
        const std::string path = CardPath(folder + "\\" + name);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
}

std::vector<std::string> CardImageTest::TemporaryFiles() { return CardFiles("\\SD_AUDIO\\TMP???.SA1"); }

std::string CardImageTest::FsckProblems()
{
    const fat_test::ToolResult r = image_->Fsck();
    return r.exitCode == 0 ? std::string() : r.output;
}

} // namespace cardplug_test
