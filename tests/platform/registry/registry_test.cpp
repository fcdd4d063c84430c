/*
 * Runs the registry calls against hives kept as files in the fixture's temporary folder. The tests
 * change keys through handles and compare both the data read back and the exact result codes.
 * Where a test is about what reached the file, it calls Reopen between writing and reading, since
 * the cache would otherwise answer. Besides plain reads and writes they cover enumeration,
 * double-byte names, access rights, deleted keys, a damaged file and several threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "tests/platform/registry/registry_fixture.h"

namespace {

using Registry = RegistryFolder;

// Built by appending: a string literal added to a temporary string trips a false -Wrestrict in GCC 12.
std::string RaceValueName(int thread, int index)
{
    std::string name = "t";
    name += std::to_string(thread);
    // The separator keeps names apart: without it thread 1 with index 11 and thread 11 with index
    // 1 would both give "t111".
    name += '_';
    name += std::to_string(index);
    return name;
}

TEST_F(Registry, ValuesOfEachTypeSurviveAReopen)
{
    {
        Key key;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tavo\\OrvellaV2\\Settings", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, key.out(), &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        // Zero, 0xFF, a line feed and a quote are bytes that a text file could cut short or alter
        // if they were written as they are.
        const BYTE blob[] = {0, 1, 0xFF, '\n', '"'};
        ASSERT_EQ(SetText(key.get(), "MediaPath", "C:\\Tavo_Data\\OrvellaV2"), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key.get(), "UseCDDB", 999), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key.get(), "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    }
    // The handle was closed at the end of the block, so everything below comes from the file.
    Reopen();
    Key key;
    DWORD disposition = 0;
    // The same path in different case must find the existing key instead of making a second one;
    // the disposition tells which of the two happened.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\TAVO\\orvellav2\\settings", 0, nullptr, 0, KEY_READ,
                             nullptr, key.out(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(GetText(key.get(), "mediapath"), "C:\\Tavo_Data\\OrvellaV2");
    EXPECT_EQ(GetDword(key.get(), "UseCDDB"), 999u);
    BYTE blob[8] = {};
    DWORD size = sizeof blob, type = 0;
    ASSERT_EQ(RegQueryValueEx(key.get(), "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 5u);
    // Compared by length, because the data begins with a zero byte and a string comparison would
    // stop there.
    EXPECT_EQ(std::memcmp(blob, "\x00\x01\xFF\n\"", 5), 0);
    // The other hive is a file of its own.
    Key machine;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tavo", 0, KEY_READ, machine.out()), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, QueryValueFollowsTheBufferConventions)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\T", key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key.get(), "Name", "abcdef"), ERROR_SUCCESS);  // 7 bytes with the terminator
    // The size goes in as the room in bytes and comes out as the size of the data. It is 7 even
    // when the buffer is too small, so a caller can enlarge it and try again; a missing value
    // leaves the size as it was, here 64.
    struct Case {
        const char* what;
        const char* name;
        bool withBuffer;
        DWORD size;
        LONG result;
        DWORD sizeAfter;
    };
    const Case cases[] = {
        {"size only", "Name", false, 0, ERROR_SUCCESS, 7},
        {"exact buffer", "Name", true, 7, ERROR_SUCCESS, 7},
        {"larger buffer", "Name", true, 64, ERROR_SUCCESS, 7},
        {"short buffer", "Name", true, 6, ERROR_MORE_DATA, 7},
        {"missing value", "Other", true, 64, ERROR_FILE_NOT_FOUND, 64},
    };
    for (const Case& c : cases) {
        char buffer[64] = {};
        // The call is told the size from the table, not the real 64 bytes, so the exact and short
        // cases need no buffers of their own.
        DWORD size = c.size, type = 0;
        EXPECT_EQ(RegQueryValueEx(key.get(), c.name, nullptr, &type, c.withBuffer ? reinterpret_cast<LPBYTE>(buffer) : nullptr,
                                  &size),
                  c.result)
            << c.what;
        EXPECT_EQ(size, c.sizeAfter) << c.what;
        if (c.result == ERROR_SUCCESS && c.withBuffer) {
            EXPECT_STREQ(buffer, "abcdef") << c.what;
        }
    }
    BYTE data[4];
    // A buffer without a size is refused, since the call could not know how much room there is.
    EXPECT_EQ(RegQueryValueEx(key.get(), "Name", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);

    // Text written without its terminator reads back terminated when the buffer has room.
    ASSERT_EQ(RegSetValueEx(key.get(), "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("play"), 4), ERROR_SUCCESS);
    char bare[8];
    // Filling with 'x' ensures that the zero after "play" is written by the call. The size still
    // reports the 4 bytes stored, without the added terminator.
    std::memset(bare, 'x', sizeof bare);
    DWORD size = sizeof bare;
    ASSERT_EQ(RegQueryValueEx(key.get(), "Bare", nullptr, nullptr, reinterpret_cast<LPBYTE>(bare), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(bare, "play");
}

TEST_F(Registry, SetValueReplacesInPlaceAndKeepsTheOrderOfValues)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Order", key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.get(), "b", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.get(), "a", 2), ERROR_SUCCESS);
    // "B" matches "b", so the number becomes text, while the value keeps position 0 and the
    // spelling of its first write.
    ASSERT_EQ(SetText(key.get(), "B", "now text"), ERROR_SUCCESS);
    char name[8];
    DWORD chars = sizeof name, type = 0;
    ASSERT_EQ(RegEnumValue(key.get(), 0, name, &chars, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(chars, 1u);
    EXPECT_EQ(type, REG_SZ);
    // The count goes in as room including the terminator and comes out as the length without it.
    // The last call left 1 here, too little for the next name, so it is reset each time.
    chars = sizeof name;
    ASSERT_EQ(RegEnumValue(key.get(), 1, name, &chars, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "a");
    chars = sizeof name;
    // Two values exist, so index 2 is the first one past the end.
    EXPECT_EQ(RegEnumValue(key.get(), 2, name, &chars, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    chars = 1;  // no room for "a" and its terminator
    EXPECT_EQ(RegEnumValue(key.get(), 1, name, &chars, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST_F(Registry, SubKeysEnumerateInNameOrderWithTheirClasses)
{
    Key parent;
    ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "Software\\Tree", parent), ERROR_SUCCESS);
    // Created in an order other than the expected one: sub-keys come back sorted by name, whereas
    // values keep the order in which they were written.
    for (const char* name : {"zeta", "Alpha", "mid"}) {
        Key child;
        ASSERT_EQ(RegCreateKeyEx(parent.get(), name, 0, const_cast<LPSTR>("cls"), 0, KEY_ALL_ACCESS, nullptr,
                                 child.out(), nullptr),
                  ERROR_SUCCESS);
    }
    std::vector<std::string> names;
    // The number of sub-keys is not asked for beforehand; ERROR_NO_MORE_ITEMS ends the loop, and
    // any other failure ends the test at the assertion.
    for (DWORD i = 0;; ++i) {
        char name[32], keyClass[8];
        // Set afresh in each pass, because the call replaces both with the lengths it found.
        DWORD chars = sizeof name, classChars = sizeof keyClass;
        LONG result = RegEnumKeyEx(parent.get(), i, name, &chars, nullptr, keyClass, &classChars, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_STREQ(keyClass, "cls");
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "mid", "zeta"}));
    // Starting at 7 shows that the zero checked below was written by the call. The longest name is
    // "Alpha", so maxSubKey is 5, without a terminator.
    DWORD subKeys = 0, maxSubKey = 0, values = 7;
    ASSERT_EQ(RegQueryInfoKey(parent.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(values, 0u);
}

TEST_F(Registry, DoubleByteNamesKeepTheirTrailBackslash)
{
    const char* name = "Software\\\x95\x5C\\Inner";  // the first component is one character
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, name, key), ERROR_SUCCESS);
    Key software;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, software.out()), ERROR_SUCCESS);
    char child[8];
    DWORD chars = sizeof child;
    ASSERT_EQ(RegEnumKeyEx(software.get(), 0, child, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Splitting at the 0x5C would have left a key named by the lone byte 0x95.
    EXPECT_STREQ(child, "\x95\x5C");
    Key lone;
    // 0x95 begins a double-byte character and the string ends before its second byte, so the name
    // is refused instead of being stored cut.
    EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\bad\x95", lone), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, HandlesAreCheckedForAccessAndLife)
{
    Key writable;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Access\\Child", writable), ERROR_SUCCESS);
    Key readOnly;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Access", 0, KEY_READ, readOnly.out()), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly.get(), "x", 1), ERROR_ACCESS_DENIED);
    Key created;
    // Write access to the parent is needed only if the key has to be made: "New" is denied, while
    // the existing "Child" is opened through the same read-only handle.
    EXPECT_EQ(CreateKey(readOnly.get(), "New", created), ERROR_ACCESS_DENIED);
    Key existing;
    EXPECT_EQ(CreateKey(readOnly.get(), "Child", existing), ERROR_SUCCESS);

    // A key with sub-keys is deleted only as a tree; handles to deleted keys say so.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Access"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Access"), ERROR_SUCCESS);
    // The handle belongs to Child, which went with the tree. It is still a known handle, hence
    // ERROR_KEY_DELETED and not the ERROR_INVALID_HANDLE that a closed one gives below.
    EXPECT_EQ(SetDword(writable.get(), "x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Access"), ERROR_FILE_NOT_FOUND);

    // The copy is used for the calls after closing, while the holder is set to null so that its
    // destructor does not close the handle again.
    HKEY stale = writable.get();
    ASSERT_EQ(RegCloseKey(stale), ERROR_SUCCESS);
    *writable.out() = nullptr;
    EXPECT_EQ(RegCloseKey(stale), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(stale, "x", 1), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds, unlike closing a handle that is no longer open.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, DeletingValuesAndEmptyKeys)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Del\\Leaf", key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.get(), "v", 1), ERROR_SUCCESS);
    // Deleting ignores case as well; the second call, with the original spelling, shows that the
    // value is gone.
    EXPECT_EQ(RegDeleteValue(key.get(), "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key.get(), "v"), ERROR_FILE_NOT_FOUND);
    // The handle in key is still open on Leaf, which does not hold up the deletion.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\Leaf"), ERROR_SUCCESS);
    Key gone;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Del\\Leaf", 0, KEY_READ, gone.out()), ERROR_FILE_NOT_FOUND);
    // Emptying a key in place keeps the key.
    Key parent;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Del", parent), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(parent.get(), "w", 1), ERROR_SUCCESS);
    // Null in place of a sub-key name means the key of the handle itself, which loses its contents
    // but can still be queried.
    EXPECT_EQ(RegDeleteTree(parent.get(), nullptr), ERROR_SUCCESS);
    DWORD values = 9;
    ASSERT_EQ(RegQueryInfoKey(parent.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 0u);
}

TEST_F(Registry, ClassesRootLivesUnderTheMachineHive)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, "sdi_auto_file\\shell\\open\\command", key), ERROR_SUCCESS);
    // A null name and the empty name used for reading below both mean the key's default value.
    ASSERT_EQ(SetText(key.get(), nullptr, "\"orvella\" \"%1\""), ERROR_SUCCESS);
    Key same;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes\\sdi_auto_file\\shell\\open\\command", 0, KEY_READ,
                           same.out()),
              ERROR_SUCCESS);
    EXPECT_EQ(GetText(same.get(), ""), "\"orvella\" \"%1\"");
    // An empty path would name the root itself, which cannot be deleted this way.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, ADamagedFileIsSetAsideNotOverwritten)
{
    {
        // The block closes the stream, so the text is in the file before Reopen makes the next
        // call read it.
        std::ofstream damaged(folder_ + "/HKEY_CURRENT_USER.reg");
        damaged << "this is not a hive\n";
    }
    Reopen();
    Key key;
    // A hive that cannot be parsed counts as empty, so the key is merely not found.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.out()), ERROR_FILE_NOT_FOUND);
    // This write produces a new hive file; the old contents must by then be under the ".corrupt"
    // name.
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software", key), ERROR_SUCCESS);
    std::ifstream kept(folder_ + "/HKEY_CURRENT_USER.reg.corrupt");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "this is not a hive");
}

TEST_F(Registry, ThreadsWritingAtOnceLoseNothing)
{
    constexpr int kThreads = 4, kValues = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            Key key;
            // Every thread opens a handle of its own, so creating the key is contested too. A
            // failed assertion only leaves this lambda; the values then missing are found by the
            // checks after the join.
            ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Race", key), ERROR_SUCCESS);
            for (int i = 0; i < kValues; ++i)
                ASSERT_EQ(SetDword(key.get(), RaceValueName(t, i).c_str(), i),
                          ERROR_SUCCESS);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Only after the join, because Reopen switches the storage folder for the whole process. The
    // 40 values are then read from the file.
    Reopen();
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_READ, key.out()), ERROR_SUCCESS);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(GetDword(key.get(), RaceValueName(t, i).c_str()), DWORD(i));
}

}  // namespace
