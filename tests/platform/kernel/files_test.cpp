/*
 * Exercises the Win32 file, search, drive, notification, mapping and device calls against a
 * temporary host folder mapped as drive Q:. The fixture's Write and Read go straight to the host
 * folder, so a test can prepare files behind the layer's back and check what the layer really left
 * there. Expected failures are checked in two steps, the call's own result and then GetLastError,
 * which must be read before another call replaces it. The drive table belongs to the whole
 * process, so it is cleared around each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/other_file_system_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh host folder mapped as drive Q:.
class FilesTest : public ::testing::Test {
protected:
    // The process id and test name keep runs in parallel out of each other's folders, and
    // remove_all drops what an earlier run with the same id left. The table is cleared before
    // mapping so that Q: is the one drive a test starts with.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("orvella-files-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        platform::drives::ClearDrives();
        platform::drives::MapDirectoryDrive('Q', root_.string());
    }
    void TearDown() override {
        platform::drives::ClearDrives();
        // A test may leave files or folders without owner permissions, which could stop the
        // removal below. Owner rights are added to what is there, not set in place of it.
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(root_);
    }
    // Creates missing parent folders and writes in binary. The stream is a temporary, so the file
    // is closed and its bytes are visible to the layer when the statement ends.
    void Write(const std::string& relative, const std::string& content) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file, so use
    // fs::exists where the difference matters.
    std::string Read(const std::string& relative) {
        std::ifstream in(root_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root_;
};

TEST_F(FilesTest, SharingViolationsBetweenOpenHandles) {
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    };
    // Two opens agree when each one's access is allowed by the other's sharing, in both
    // directions. In the first row the reader shares writing and the writer shares reading, so
    // both stand; in the second the newcomer wants to write but the first shares reading alone.
    const Case cases[] = {
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0, false},  // the second refuses the first's reading
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {0, 0, GENERIC_READ, FILE_SHARE_READ, true},  // an attributes-only open holds nothing
    };
    Write("a.bin", "data");
    for (const auto& c : cases) {
        // The table's rows have no names, so the trace prints access and sharing in hexadecimal to
        // tell which one failed.
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                        << c.secondAccess << "/" << c.secondShare);
        HANDLE first = CreateFileA("Q:\\a.bin", c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Another spelling of the same name: case and separators do not matter.
        HANDLE second = CreateFileA("q:/A.BIN", c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        } else {
            CloseHandle(second);
        }
        // Both handles must be closed before the next row, or their sharing would decide that
        // row's result too.
        CloseHandle(first);
    }
    // Deleting or renaming an open file needs FILE_SHARE_DELETE from every open.
    HANDLE open = CreateFileA("Q:\\a.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The open shares reading but not deletion, so both delete and rename are refused. The same
    // delete succeeds further down once the handle is closed.
    EXPECT_FALSE(DeleteFileA("Q:\\a.bin"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileA("Q:\\a.bin", "Q:\\b.bin"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(open);
    EXPECT_TRUE(DeleteFileA("Q:\\a.bin"));
}

// The host does not hold root to permission bits, so the refusals here have to come from the
// layer's own check of the attribute.
TEST_F(FilesTest, ReadOnlyIsKeptAndHonouredEvenForRoot) {
    Write("locked.txt", "keep");
    ASSERT_TRUE(SetFileAttributesA("Q:\\locked.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA("Q:\\locked.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(DeleteFileA("Q:\\locked.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFileA("Q:\\locked.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // CREATE_ALWAYS and the "w" mode would empty the file; the content check further down proves
    // that neither did so before being refused.
    EXPECT_EQ(CreateFileA("Q:\\locked.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(win_fopen("Q:\\locked.txt", "w"), nullptr);
    HANDLE reader = CreateFileA("Q:\\locked.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    Write("other.txt", "x");
    // Permission to replace an existing target does not extend to a read-only one. Here the
    // attribute belongs to the target, not to the file being moved.
    EXPECT_FALSE(MoveFileExA("Q:\\other.txt", "Q:\\locked.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read("locked.txt"), "keep");
    // Setting the attributes to normal clears both read-only and hidden, after which the delete
    // that failed above succeeds.
    ASSERT_TRUE(SetFileAttributesA("Q:\\locked.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("Q:\\locked.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA("Q:\\locked.txt"));
}

TEST_F(FilesTest, WildcardSearchIgnoresCaseAndGivesShortNames) {
    for (const char* name : {"Track01.AOB", "track02.aob", "readme", "SD_AUDIO.PLM", "Long File Name.text"}) {
        Write(std::string("music/") + name, "x");
    }
    fs::create_directories(root_ / "music" / "sub");
    struct Case {
        const char* pattern;
        std::set<std::string> names;
    };
    // A "?" stands for one character, so "track?.aob" misses "track02.aob", which has two there.
    // "*.*" and "readme.*" also match names without a dot, and "*.*" brings in the "." and ".."
    // entries of a subfolder.
    const Case cases[] = {
        {"Q:\\music\\*.aob", {"Track01.AOB", "track02.aob"}},
        {"Q:\\music\\TRACK0?.AOB", {"Track01.AOB", "track02.aob"}},
        {"Q:\\music\\track?.aob", {}},
        {"Q:\\music\\*.*", {".", "..", "Track01.AOB", "track02.aob", "readme", "SD_AUDIO.PLM", "Long File Name.text", "sub"}},
        {"Q:\\music\\readme.*", {"readme"}},
        {"Q:\\music\\sd_audio.plm", {"SD_AUDIO.PLM"}},
        {"Q:\\music\\*.tex", {"Long File Name.text"}},  // matched through its 8.3 alias
        {"Q:/music/s*", {"SD_AUDIO.PLM", "sub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::set<std::string> found;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(c.pattern, &data);
        // An existing folder with no matching name gives ERROR_FILE_NOT_FOUND, unlike the missing
        // folder tested at the end, which gives ERROR_PATH_NOT_FOUND.
        if (c.names.empty()) {
            EXPECT_EQ(find, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
            continue;
        }
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        // FindFirstFileA already filled data with the first match, so the body must run before
        // FindNextFileA overwrites it.
        do {
            found.insert(data.cFileName);
            if (std::strcmp(data.cFileName, "Long File Name.text") == 0) {
                EXPECT_STREQ(data.cAlternateFileName, "LONGFI~1.TEX");
            }
            if (std::strcmp(data.cFileName, "sub") == 0) {
                EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
            }
        } while (FindNextFileA(find, &data));
        // Read before FindClose, so that it is the reason the search ended: the matches ran out
        // and nothing else failed.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        EXPECT_EQ(found, c.names);
    }
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA("Q:\\nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A folder of many names with the same first letters (a media folder of numbered tracks): every alias
// differs, numbered in listing order, the stem cut shorter as the number grows.
TEST_F(FilesTest, ManySimilarLongNamesGetAliasesNumberedInOrder) {
    // 1100 files take the alias numbers through one, two, three and four digits.
    constexpr int kFiles = 1100;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        // The stem "track00000" has ten characters, over the eight an 8.3 name allows, so these
        // files all need an alias.
        std::snprintf(name, sizeof name, "track%05d.sdi", i);
        Write(name, "x");
    }
    Write("Track Notes.text", "x");  // another stem numbers from 1 on its own
    std::map<std::string, std::string> aliases;
    std::set<std::string> distinct;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("Q:\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        aliases[data.cFileName] = data.cAlternateFileName;
        distinct.insert(data.cAlternateFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Equal sizes mean that no two of the listed names share an alias, since a shared one would be
    // held once in the set.
    EXPECT_EQ(distinct.size(), aliases.size());
    // Stem, tilde and number together fill eight characters: "TRACK0~1" keeps six letters of the
    // stem, "TRACK~10" five, "TRAC~100" four and "TRA~1000" three. Numbers start at 1, so
    // track00009 is the tenth file and gets 10.
    const std::pair<const char*, const char*> cases[] = {
        {"track00000.sdi", "TRACK0~1.SDI"},  {"track00008.sdi", "TRACK0~9.SDI"},
        {"track00009.sdi", "TRACK~10.SDI"},  {"track00098.sdi", "TRACK~99.SDI"},
        {"track00099.sdi", "TRAC~100.SDI"},  {"track00998.sdi", "TRAC~999.SDI"},
        {"track00999.sdi", "TRA~1000.SDI"},  {"track01099.sdi", "TRA~1100.SDI"},
        {"Track Notes.text", "TRACKN~1.TEX"},
    };
    for (const auto& [name, alias] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(aliases[name], alias);
        // A search for the one name, or for its alias, finds the entry whole, with the same alias.
        for (const std::string& wanted : {std::string(name), std::string(alias)}) {
            WIN32_FIND_DATAA one;
            HANDLE single = FindFirstFileA(("Q:\\" + wanted).c_str(), &one);
            // Looking up one name must give the number that a full listing gives, so the alias
            // cannot depend on how many entries this search returns.
            ASSERT_NE(single, INVALID_HANDLE_VALUE) << wanted;
            EXPECT_STREQ(one.cFileName, name);
            EXPECT_STREQ(one.cAlternateFileName, alias);
            EXPECT_EQ(one.nFileSizeLow, 1u);
            EXPECT_EQ(one.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
            // The pattern has no wildcard, so a second match would mean that a name or an alias
            // stands for two files.
            EXPECT_FALSE(FindNextFileA(single, &one));
            FindClose(single);
        }
    }
}

TEST_F(FilesTest, FoldersListInNameOrderComparedUpperCased) {
    // Written out of order; "_x" follows "Zeta" once letters are upper-cased (0x5F after 0x5A).
    for (const char* name : {"_x", "b.txt", "Zeta", "a1", "A.txt", "sub/inner", "\xce\xb2", "\xce\x91"}) Write(name, "");
    // A vector, not a set, because the order is what is tested. The last two names were written as
    // UTF-8 bytes on the host and come back in code page 932.
    std::vector<std::string> listed;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("Q:\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        listed.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Then capital alpha and small beta (code page 932 0x839F, 0x83C0), beta upper-cased after alpha.
    EXPECT_EQ(listed, (std::vector<std::string>{"A.txt", "a1", "b.txt", "sub", "Zeta", "_x", "\x83\x9f", "\x83\xc0"}));
}

TEST_F(FilesTest, LongPathNamesComeFromTheFindCalls) {
    Write("music/Long File Name.text", "x");
    fs::create_directories(root_ / "music" / "sub");
    struct Case {
        const char* path;
        const char* longPath;  // null: fails with `error`
        DWORD error;
    };
    // Only the names are replaced by their stored spelling: "MUSIC" becomes "music" and an alias
    // its long name. Separators, a trailing slash and ".." come back as they were given. A
    // wildcard is refused as a bad name and not searched for.
    const Case cases[] = {
        {"Q:\\music\\LONGFI~1.TEX", "Q:\\music\\Long File Name.text", 0},
        {"Q:\\MUSIC\\long file name.TEXT", "Q:\\music\\Long File Name.text", 0},
        {"Q:/music/sub/", "Q:/music/sub/", 0},
        {"Q:\\music\\sub\\..\\LONGFI~1.TEX", "Q:\\music\\sub\\..\\Long File Name.text", 0},
        {"Q:\\", "Q:\\", 0},
        {"Q:\\music\\missing.text", nullptr, ERROR_FILE_NOT_FOUND},
        {"Q:\\nowhere\\file", nullptr, ERROR_PATH_NOT_FOUND},
        {"Q:\\music\\*.text", nullptr, ERROR_INVALID_NAME},
        {"", nullptr, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[MAX_PATH] = {};
        const DWORD length = GetLongPathNameA(c.path, buffer, sizeof buffer);
        if (c.longPath == nullptr) {
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        EXPECT_EQ(std::string(buffer), c.longPath);
        // On success the length leaves out the terminating NUL.
        EXPECT_EQ(length, std::strlen(c.longPath));
    }
    // Too small a buffer gets the size needed with the NUL and is left alone; one buffer may serve for both.
    char small[4] = "abc";
    // The long path has 28 characters: 3 for "Q:\", 6 for "music\" and 19 for the name. A buffer
    // of 4 is too small, so the answer is 29, with the NUL; given room, the call answers 28.
    EXPECT_EQ(GetLongPathNameA("Q:\\music\\LONGFI~1.TEX", small, sizeof small), 29u);
    EXPECT_STREQ(small, "abc");
    char both[MAX_PATH] = "Q:\\music\\LONGFI~1.TEX";
    // The 21 characters given grow to 28 in the same buffer, so the result must not be written
    // over input that is still to be read.
    EXPECT_EQ(GetLongPathNameA(both, both, sizeof both), 28u);
    EXPECT_STREQ(both, "Q:\\music\\Long File Name.text");
    EXPECT_EQ(GetLongPathNameA(nullptr, both, sizeof both), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, MoveRefusesAnExistingTargetUnlessAskedToReplace) {
    Write("a.txt", "A");
    Write("b.txt", "B");
    EXPECT_FALSE(MoveFileA("Q:\\a.txt", "Q:\\b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA("Q:\\a.txt", "Q:\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read("b.txt"), "A");
    // The target name exists under the case-blind comparison, but it is the source itself, so it
    // does not count as an existing target.
    EXPECT_TRUE(MoveFileA("Q:\\b.txt", "Q:\\B.TXT"));  // a change of case only
    EXPECT_EQ(GetFileAttributesA("Q:\\a.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // TRUE asks the copy to fail if the target exists. The first copy creates it, and the second
    // is refused with ERROR_FILE_EXISTS, not the ERROR_ALREADY_EXISTS that a move gives.
    EXPECT_TRUE(CopyFileA("Q:\\B.TXT", "Q:\\c.txt", TRUE));
    EXPECT_FALSE(CopyFileA("Q:\\B.TXT", "Q:\\c.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Read("c.txt"), "A");
    // Across drives a move copies and deletes.
    const fs::path other = root_ / "other-drive";
    fs::create_directories(other);
    // R: is a folder inside Q:'s own, so the host could rename between them directly. The layer
    // must still treat the two letters as different drives.
    platform::drives::MapDirectoryDrive('R', other.string());
    EXPECT_TRUE(MoveFileA("Q:\\c.txt", "R:\\moved.txt"));
    EXPECT_FALSE(fs::exists(root_ / "c.txt"));
    EXPECT_EQ(Read("other-drive/moved.txt"), "A");
    // MoveFileExA crosses drives only with the flag that allows copying; with flags of 0 it is
    // refused, while plain MoveFileA above was allowed to copy.
    EXPECT_FALSE(MoveFileExA("R:\\moved.txt", "Q:\\back.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
}

TEST_F(FilesTest, ReadWriteSeekTruncateAndSizes) {
    HANDLE file = CreateFileA("Q:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // The file has 10 bytes, so four back from the end is offset 6, and the read that follows gets
    // "6789" although it asked for 16.
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "6789");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));  // the end reads 0 bytes
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    // The file is cut at the current pointer, which was just set to 4, and not at the end of the
    // last read or write.
    EXPECT_TRUE(SetEndOfFile(file));
    // Starts as 1 so that the 0 checked afterwards must have been written by GetFileSize.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(file, &high), 4u);
    EXPECT_EQ(high, 0u);
    // The pointer stands at 4, so five back would be -1. The call must fail instead of wrapping
    // round or stopping at 0.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // Passed in as the upper 32 bits of the distance and written back as the upper half of the new
    // position. The lower half returned is 0, so GetLastError confirms that this is a success.
    LONG far = 1;  // 4 GiB + 0: a sparse seek past 32 bits
    EXPECT_EQ(SetFilePointer(file, 0, &far, FILE_BEGIN), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(far, 1);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    // Moving the pointer to 4 GiB wrote nothing, so the file still has the four bytes left by
    // SetEndOfFile.
    EXPECT_EQ(Read("data.bin"), "0123");
    // OPEN_ALWAYS on an existing file says so; CREATE_NEW refuses it.
    file = CreateFileA("Q:\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    // The open succeeds all the same; the code tells the caller that the file was already there
    // and not made by this call.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(WriteFile(file, "x", 1, &done, nullptr));  // opened for reading only
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(file);
    EXPECT_EQ(CreateFileA("Q:\\data.bin", GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // A missing folder on the way gives ERROR_PATH_NOT_FOUND, and so does a drive letter that is
    // not mapped, as the next case shows.
    EXPECT_EQ(CreateFileA("Q:\\no\\such.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CreateFileA("Z:\\x.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, FileTimesIncludingCreationAreKept) {
    HANDLE file = CreateFileA("Q:\\t.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so 0 is fine
    // there. This one is 5 April 2003, 06:07:08.
    const SYSTEMTIME created{2003, 4, 0, 5, 6, 7, 8, 0};
    const SYSTEMTIME written{2004, 5, 0, 6, 7, 8, 9, 0};
    FILETIME c, w;
    SystemTimeToFileTime(&created, &c);
    SystemTimeToFileTime(&written, &w);
    // The access time is passed as null, which leaves it as it is. Created and written times
    // differ so that mixing them up would show.
    ASSERT_TRUE(SetFileTime(file, &c, nullptr, &w));
    CloseHandle(file);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA("Q:\\t.bin", GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &c), 0);
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &w), 0);
    // A new file carries the archive attribute and nothing else, and setting its times does not
    // change that.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    file = CreateFileA("Q:\\t.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME c2, w2;
    // The times are read a second time through a fresh handle, since calls by path and calls by
    // handle both have to report the stored values.
    ASSERT_TRUE(GetFileTime(file, &c2, nullptr, &w2));
    EXPECT_EQ(CompareFileTime(&c2, &c), 0);
    EXPECT_EQ(CompareFileTime(&w2, &w), 0);
    CloseHandle(file);
}

TEST_F(FilesTest, DirectoriesDrivesAndSpace) {
    EXPECT_TRUE(CreateDirectoryA("Q:\\dir", nullptr));
    EXPECT_FALSE(CreateDirectoryA("Q:\\dir", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last folder of the path is created; the missing "a" is not made on the way.
    EXPECT_FALSE(CreateDirectoryA("Q:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    Write("dir/f.txt", "x");
    EXPECT_FALSE(RemoveDirectoryA("Q:\\dir"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(DeleteFileA("Q:\\dir\\f.txt"));
    EXPECT_TRUE(RemoveDirectoryA("Q:\\DIR"));
    EXPECT_EQ(GetFileAttributesA("Q:\\"), FILE_ATTRIBUTE_DIRECTORY);

    // The same host folder may serve two letters, each with its own drive type; a type not given
    // means a fixed drive.
    platform::drives::MapDirectoryDrive('E', root_.string(), DRIVE_REMOVABLE);
    // Bit 0 is A:, so E: is bit 4 and Q: is bit 16, together 0x10010. Equality also proves that no
    // other drive is mapped.
    EXPECT_EQ(GetLogicalDrives(), (1u << ('E' - 'A')) | (1u << ('Q' - 'A')));
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeA("Q:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("K:\\"), DRIVE_NO_ROOT_DIR);
    char drives[64];
    // Each root is three characters and a NUL, so two drives take 8; the extra NUL that ends the
    // list is not counted. The second string therefore starts at offset 4.
    EXPECT_EQ(GetLogicalDriveStringsA(sizeof drives, drives), 8u);
    EXPECT_STREQ(drives, "E:\\");
    EXPECT_STREQ(drives + 4, "Q:\\");

    ULARGE_INTEGER free{}, total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("Q:\\", &free, &total, nullptr));
    EXPECT_GT(total.QuadPart, 0u);
    // Free space changes while the test runs, so only its relation to the total is checked.
    EXPECT_LE(free.QuadPart, total.QuadPart);
    DWORD spc = 0, bps = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("Q:\\", &spc, &bps, &freeClusters, &clusters));
    EXPECT_EQ(bps, 512u);
    char fileSystem[16];
    DWORD serial = 0;
    ASSERT_TRUE(GetVolumeInformationA("Q:\\", nullptr, 0, &serial, nullptr, nullptr, fileSystem, sizeof fileSystem));
    EXPECT_STREQ(fileSystem, "NTFS");
}

TEST_F(FilesTest, FreeSpaceOfAFolderIsThatOfTheFileSystemHoldingIt) {
    const test_support::OtherFileSystemFolder otherFolder;
    const std::string& other = otherFolder.path();
    if (other.empty()) GTEST_SKIP() << "no second file system at /dev/shm";
    fs::create_directory_symlink(other, root_ / "media");  // a drive's folder on a disk of its own
    // A shared_ptr calls its deleter even for a null pointer, so the link is removed on leaving
    // the test, also after a failed ASSERT. Being declared after otherFolder it goes first, and
    // TearDown does not find a link whose target's permissions it would change.
    const std::shared_ptr<void> unlink(nullptr, [this](void*) { fs::remove(root_ / "media"); });
    struct Case {
        std::string path;
        std::string host;  // the folder the figures are those of
    } cases[] = {
        {"Q:\\", root_.string()},
        {"Q:\\media", other},
        {"Q:\\MEDIA\\", other},
        {platform::paths::HostPathToWindows(other), other},
        {platform::paths::HostPathToWindows(root_.string()), root_.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The host is asked just before the call, which keeps the two free figures close. The
        // total must agree exactly, since it does not move with other programs' writes.
        const test_support::HostSpace expected = test_support::SpaceOfHostFolder(c.host);
        ULARGE_INTEGER free{}, total{}, totalFree{};
        ASSERT_TRUE(GetDiskFreeSpaceExA(c.path.c_str(), &free, &total, &totalFree));
        EXPECT_EQ(total.QuadPart, expected.total);
        // Others may write meanwhile: a few megabytes either way.
        EXPECT_NEAR(static_cast<double>(free.QuadPart), static_cast<double>(expected.free), 5e7);
    }
    // The output pointers may all be null; the missing folder is still reported.
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\absent", nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, DriveTableIsReadFromTheSettingsFile) {
    fs::create_directories(root_ / "cd");
    const fs::path conf = root_ / "drives.conf";
    std::ofstream(conf) << "# drives\n"
                        << "D: dir cdrom " << (root_ / "cd").string() << "\n"
                        << "F: dir " << root_.string() << "   # a comment\n"
                        << "G: nosuchkind /x\n"
                        << "bad line\n";
    // Q: goes too, so the types checked below can only come from the settings file.
    platform::drives::ClearDrives();
    // An unknown kind or a malformed line is skipped without failing the load: the lines before it
    // take effect, and G: stays unmapped.
    ASSERT_TRUE(platform::drives::LoadDriveTable(conf.string()));
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("F:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("G:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_FALSE(platform::drives::LoadDriveTable((root_ / "missing.conf").string()));
}

TEST_F(FilesTest, HostPathsTempFilesAndStdio) {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    EXPECT_EQ(temp[std::strlen(temp) - 1], '\\');
    char name[MAX_PATH];
    // A number of 0 asks the call to choose one that is free and to create the file, which is why
    // the name must exist afterwards.
    const UINT unique = GetTempFileNameA("Q:\\", "ovl", 0, name);
    ASSERT_NE(unique, 0u);
    EXPECT_EQ(std::string(name).substr(0, 6), "Q:\\ovl");
    EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // made, empty

    // The host file system is reached without a drive letter, in either separator.
    std::string host = (root_ / "host.txt").string();
    std::string windows = host;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    FILE* out = win_fopen(windows.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("through stdio", out);
    std::fclose(out);
    EXPECT_EQ(Read("host.txt"), "through stdio");
    FILE* in = win_fopen("Q:\\HOST.TXT", "rb");
    ASSERT_NE(in, nullptr);
    char line[32] = {};
    // "through " takes eight bytes, so reading from offset 8 gives "stdio". The FILE is an
    // ordinary one that the C library's own calls can use.
    std::fseek(in, 8, SEEK_SET);
    std::fgets(line, sizeof line, in);
    EXPECT_STREQ(line, "stdio");
    std::fclose(in);
    FILE* append = win_fopen("Q:\\host.txt", "a");
    std::fputs("!", append);
    std::fclose(append);
    EXPECT_EQ(Read("host.txt"), "through stdio!");
    EXPECT_EQ(win_fopen("Q:\\none.txt", "r"), nullptr);
    // The stdio calls report through errno, not through GetLastError.
    EXPECT_EQ(errno, ENOENT);

    char full[MAX_PATH];
    // The path is worked out as text: "." is dropped and ".." removes "a", which need not exist.
    // With no drive letter given, none is added.
    EXPECT_GT(GetFullPathNameA("/tmp/./a/../b.txt", MAX_PATH, full, nullptr), 0u);
    EXPECT_STREQ(full, "\\tmp\\b.txt");
    char module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, module, MAX_PATH), 0u);
    EXPECT_NE(std::strstr(module, "platform_kernel_test"), nullptr);
    EXPECT_NE(GetFileAttributesA(module), INVALID_FILE_ATTRIBUTES);  // the layer's own path form opens
    char tiny[4];
    // A buffer too small gets a cut name, still ended with a NUL, and the return value is the
    // buffer's size of 4.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(tiny[3], '\0');
}

TEST_F(FilesTest, APathFromTheRootStaysOnTheHostWhenTheCurrentFolderIsOnADrive) {
    Write("host.txt", "on the host");
    char previous[MAX_PATH * 2];
    ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    // The current folder belongs to the whole process, so the earlier one is saved above and must
    // be put back before the drive is unmapped.
    ASSERT_TRUE(SetCurrentDirectoryA("Q:\\"));
    const std::string host = platform::paths::HostPathToWindows((root_ / "host.txt").string());
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(host.c_str(), sizeof full, full, nullptr);
    const DWORD attributes = GetFileAttributesA(host.c_str());
    char relative[MAX_PATH * 2];
    GetFullPathNameA("host.txt", sizeof relative, relative, nullptr);
    // Restored before the checks, which is why the results are gathered in variables first: a
    // failing check cannot leave later tests standing in Q:.
    SetCurrentDirectoryA(previous);
    EXPECT_GT(length, 0u);
    EXPECT_EQ(std::string(full), host);
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_STREQ(relative, "Q:\\host.txt") << "a relative path still goes to the current folder";
}

TEST_F(FilesTest, ChangeNotificationsSignalForTheirFolderAndFilter) {
    fs::create_directories(root_ / "media" / "sub");
    // Three watches on one folder: without subfolders, with them, and for attribute changes. Each
    // must hear its own kind of change and no other.
    HANDLE flat = FindFirstChangeNotificationA("Q:\\media", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE tree = FindFirstChangeNotificationA("Q:\\media", TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE attributes = FindFirstChangeNotificationA("Q:\\media", FALSE, FILE_NOTIFY_CHANGE_ATTRIBUTES);
    ASSERT_NE(flat, INVALID_HANDLE_VALUE);
    ASSERT_NE(tree, INVALID_HANDLE_VALUE);
    // A new watch starts unsignalled, although the folder "sub" was made just before it.
    EXPECT_EQ(WaitForSingleObject(flat, 0), WAIT_TIMEOUT);

    // A file made through the layer in a subfolder: only the subtree watch hears it, at once, and once:
    // the host's own notice of the same change must not signal the watch again after its reset.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Q:\\media\\sub\\a" + std::to_string(i) + ".aob";
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        // A timeout of 0 does not wait, so the signal must already be set when the layer's own
        // create call has returned.
        ASSERT_EQ(WaitForSingleObject(tree, 0), WAIT_OBJECT_0) << i;
        ASSERT_EQ(WaitForSingleObject(flat, 0), WAIT_TIMEOUT) << i;
        ASSERT_EQ(WaitForSingleObject(tree, 0), WAIT_OBJECT_0) << i;  // stays signalled until reset
        // Re-arms the watch. The wait after it must time out, and 40 rounds give a late notice
        // from the host many chances to show up.
        ASSERT_TRUE(FindNextChangeNotification(tree));
        ASSERT_EQ(WaitForSingleObject(tree, 0), WAIT_TIMEOUT) << i;
    }

    // A file another program puts in the folder is seen too (through the host's notifications).
    std::ofstream(root_ / "media" / "new.aob") << "x";
    HANDLE both[] = {flat, tree};
    // The file lies directly in the watched folder, so both watches must hear it; TRUE waits for
    // the two together. The host's notice arrives in its own time, hence no time limit.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(SetFileAttributesA("Q:\\media\\new.aob", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(WaitForSingleObject(attributes, INFINITE), WAIT_OBJECT_0);

    EXPECT_TRUE(FindCloseChangeNotification(flat));
    EXPECT_TRUE(FindCloseChangeNotification(tree));
    EXPECT_TRUE(FindCloseChangeNotification(attributes));
    // The handle was closed just above, so a second close must be refused.
    EXPECT_FALSE(FindCloseChangeNotification(flat));
    EXPECT_EQ(FindFirstChangeNotificationA("Q:\\nowhere", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, ReadOnlyMappingShowsTheWholeFile) {
    // With 5000 bytes in front, the tail lies beyond the first 4096, so a view of a single 4 KiB
    // page would not hold it.
    Write("pack.bin", std::string(5000, 'a') + "tail");
    HANDLE file = CreateFileA("Q:\\pack.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A maximum size of 0 takes the file's present size, and a length of 0 in MapViewOfFile takes
    // the whole mapping.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const auto* base = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::string(base + 5000, 4), "tail");
    // Access can be narrowed but not widened: a read-only mapping gives no writable view, and a
    // file opened for reading gives no writable mapping.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_TRUE(UnmapViewOfFile(base));
    // The first call ended the view, so the address no longer names one and the second is refused.
    EXPECT_FALSE(UnmapViewOfFile(base));
    CloseHandle(mapping);
    CloseHandle(file);
    Write("empty.bin", "");
    file = CreateFileA("Q:\\empty.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A size of 0 means the file's size, which is 0 here, and a mapping of no bytes cannot be
    // made.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    CloseHandle(file);
}

// A device that counts its control calls.
class CountingDevice : public platform::files::FileObject {
public:
    // Answers one code by writing that code back, so the test can tell that the call, its buffer
    // and the returned length of 4 came through. Another code or a buffer under 4 bytes is refused
    // before anything is written.
    DWORD IoControl(DWORD code, const void*, DWORD, void* out, DWORD outSize, DWORD* returned) override {
        if (code != 0x4D014 || outSize < 4) return ERROR_INVALID_PARAMETER;
        std::memcpy(out, &code, 4);
        *returned = 4;
        return ERROR_SUCCESS;
    }
};

TEST_F(FilesTest, DeviceNamesReachTheirProvidersAndVolumeHandlesLock) {
    const int id = platform::RegisterDeviceProvider(
        [](const std::string& name, DWORD, std::shared_ptr<platform::files::FileObject>* device) -> DWORD {
            // The name arrives without the "\\.\" in front. Declining with ERROR_FILE_NOT_FOUND is
            // what the caller sees when it opens PhysicalDrive4 below.
            if (name != "PhysicalDrive3") return ERROR_FILE_NOT_FOUND;
            *device = std::make_shared<CountingDevice>();
            return ERROR_SUCCESS;
        });
    HANDLE device = CreateFileA("\\\\.\\PhysicalDrive3", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    DWORD out = 0, returned = 0;
    EXPECT_TRUE(DeviceIoControl(device, 0x4D014, nullptr, 0, &out, sizeof out, &returned, nullptr));
    EXPECT_EQ(out, 0x4D014u);
    EXPECT_EQ(returned, 4u);
    // The error code the device returns from IoControl has to reach the caller as the last error.
    EXPECT_FALSE(DeviceIoControl(device, 0x1234, nullptr, 0, &out, sizeof out, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(device);
    EXPECT_EQ(CreateFileA("\\\\.\\PhysicalDrive4", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The provider list outlives this test, so the provider is taken out by the id it was
    // registered under.
    platform::UnregisterDeviceProvider(id);

    HANDLE volume = CreateFileA("\\\\.\\Q:", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DeviceIoControl(volume, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    // A second lock is refused even on the handle that holds the first. Dismounting does not give
    // the lock up, so one unlock succeeds after it and the next finds nothing locked.
    EXPECT_FALSE(DeviceIoControl(volume, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_TRUE(DeviceIoControl(volume, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_TRUE(DeviceIoControl(volume, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_FALSE(DeviceIoControl(volume, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    CloseHandle(volume);
}

}  // namespace
