/*
 * Loads a small test module through the Win32 loader calls and checks how its functions are found,
 * how its handle is shared and which error a failed lookup leaves. The module writes a debug line
 * when it attaches and when it detaches, so draining the debug output shows which load or free ran
 * its code. Two smaller tests cover the mapping from Windows module names to file names and the
 * version the layer reports.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32.h"

namespace {

using BinaryOp = int (*)(int, int);

// Compares whole lines; a line that merely contains the text does not count.
bool Saw(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(Loader, ModuleLoadsByNameAndBindsByOrdinalAndName) {
    // Drops lines left by earlier code, so an attach line found below belongs to this load.
    platform::debug::TakeOutput();
    HMODULE module = LoadLibraryA("KernelTestModule.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(Saw(platform::debug::TakeOutput(), "test module attach"));

    auto add = reinterpret_cast<BinaryOp>(GetProcAddress(module, "Add"));
    // MAKEINTRESOURCEA packs the ordinal into the pointer argument itself, so no string is passed.
    auto addByOrdinal = reinterpret_cast<BinaryOp>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
    auto multiply = reinterpret_cast<BinaryOp>(GetProcAddress(module, MAKEINTRESOURCEA(2)));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add, addByOrdinal);
    ASSERT_NE(multiply, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(multiply(2, 3), 6);
    // A name outside the table falls back to the module's symbols.
    auto plain = reinterpret_cast<int (*)()>(GetProcAddress(module, "KernelTestPlain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain(), 42);

    // The table is asked for ordinals 1 and 2 above; 3 has no entry and must not yield a
    // neighbour's address.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(3)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    EXPECT_EQ(GetModuleHandleA("KernelTestModule.dll"), module);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
    EXPECT_NE(std::string(path).find("libKernelTestModule.so"), std::string::npos);

    // A second load shares the module; only the last free runs the stop code.
    HMODULE again = LoadLibraryA("kerneltestmodule");
    // Lower case and a missing extension still lead to the same module, which now needs two frees.
    EXPECT_EQ(again, module);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_FALSE(Saw(platform::debug::TakeOutput(), "test module detach"));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(Saw(platform::debug::TakeOutput(), "test module detach"));
}

TEST(Loader, MissingModulesFailCleanly) {
    EXPECT_EQ(LoadLibraryA("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA("\\nowhere\\NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleA("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Loader, ModuleNamesMapToOurFiles) {
    // Folders are dropped, letter case may change, and only some names gain the lib prefix. A name
    // that already ends in .so passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"ZovCore.dll", "libZovCore.so"}, {"OV004.DLL", "libOV004.so"},     {"Quayside.dll", "libQuayside.so"},
        {"Halyard.dll", "Halyard.so"},    {"ZovPlugIn.dll", "ZovPlugIn.so"}, {"MARRAM.VXD", "Marram.so"},
        {"C:\\Program Files\\Orvella\\Shoalmark.dll", "Shoalmark.so"},      {"KERNEL32.DLL", "libplatform.so"},
        {"libAlready.so", "libAlready.so"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(platform::loader::ModuleFileName(name), file) << name;
}

TEST(Version, AnswersTheNtFamily51) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    // The size field tells the call which structure it was given; 4 covers nothing beyond the
    // field itself, so the call refuses.
    info.dwOSVersionInfoSize = 4;
    EXPECT_FALSE(GetVersionExA(&info));
}

}  // namespace
