// The file chooser on a mapped drive: answers by script (checks and storing as for a typed name), and
// the dialog itself driven by keys and clicks; the framework's file dialog over it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/file_dialog.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "tests/support/temp_folder.h"

namespace {

namespace script = platform::shell::test;

// Display text and pattern alternate, each ended by a NUL. The literal's own closing NUL follows
// the last written one and so ends the list.
constexpr char kExeFilter[] = "EXE File (*.exe)\0*.exe\0All (*.*)\0*.*\0";

class FileChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
        script::ClearAnswers();
        std::filesystem::create_directories(folder_.File("sub"));
        for (const char* name : {"a.exe", "b.txt", "sub/c.exe"})
            std::ofstream(folder_.File(name)) << "x";
        platform::drives::MapDirectoryDrive('Q', folder_.path());
        SetCurrentDirectoryA("Q:\\");
    }
    void TearDown() override
    {
        // The handlers that tests install capture locals of the test body by reference. Those are
        // gone by now, so a handler left in place would reach dead objects when a later dialog
        // goes idle.
        platform::dialogs::SetModalIdleHandler(nullptr);
        script::ClearAnswers();
    }

    // The record points into file_, so it is valid only while the fixture lives, and the next call
    // overwrites the path an earlier record returned. strncpy also pads with NULs, so nothing of a
    // longer earlier path stays behind a shorter one.
    OPENFILENAMEA Record(const char* initial, DWORD flags)
    {
        std::strncpy(file_, initial, sizeof file_ - 1);
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kExeFilter;
        ofn.lpstrFile = file_;
        ofn.nMaxFile = sizeof file_;
        // Added to names typed without an extension: "a" is stored as Q:\a.exe, while "new.txt"
        // keeps its own.
        ofn.lpstrDefExt = "exe";
        ofn.Flags = flags;
        return ofn;
    }

    test_support::TempFolder folder_;
    char file_[260] = {};
};

TEST_F(FileChooser, ScriptedAnswersAreCheckedAndStoredAsTypedNames)
{
    struct Case {
        const char* initial;
        // No value stands for cancelling, which differs from a name that is refused: only the
        // refusal shows a message box.
        std::optional<std::string> answer;
        DWORD flags;
        bool save;
        BOOL result;
        const char* path;  // when chosen
        const char* start;
    } cases[] = {
        {"", std::string("a"), OFN_FILEMUSTEXIST, false, TRUE, "Q:\\a.exe", "Q:\\"},
        {"Q:\\sub\\c.exe", std::string("c.exe"), OFN_FILEMUSTEXIST, false, TRUE, "Q:\\sub\\c.exe", "Q:\\sub"},
        {"", std::string("sub\\c"), OFN_FILEMUSTEXIST, false, TRUE, "Q:\\sub\\c.exe", "Q:\\"},
        {"", std::string("missing"), OFN_FILEMUSTEXIST, false, FALSE, nullptr, "Q:\\"},
        {"", std::string("missing"), 0, false, TRUE, "Q:\\missing.exe", "Q:\\"},
        {"", std::string("new.txt"), OFN_OVERWRITEPROMPT, true, TRUE, "Q:\\new.txt", "Q:\\"},
        {"", std::nullopt, 0, false, FALSE, nullptr, "Q:\\"},
    };
    for (const Case& c : cases) {
        OPENFILENAMEA ofn = Record(c.initial, c.flags);
        script::QueueFileChoice(c.answer);
        // Queued for the refused row alone. An answer left over from a cancelled row could be
        // taken by the overwrite question further down, which needs its "No".
        if (c.result == FALSE && c.answer)
            script::QueueMessageBoxAnswer(IDOK);  // the refusal's message box
        const BOOL result = c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        EXPECT_EQ(result, c.result) << c.answer.value_or("cancel");
        EXPECT_EQ(script::LastFileChooserFolder(), c.start) << c.answer.value_or("cancel");
        // Holds for every row: neither cancelling nor a refused name counts as a dialog error.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        if (c.path) {
            EXPECT_STREQ(ofn.lpstrFile, c.path);
            // Both offsets count characters from the start of the path. For Q:\sub\c.exe the name
            // begins at 7 and the extension, without its dot, at 9.
            EXPECT_EQ(std::string(ofn.lpstrFile + ofn.nFileOffset), std::string(c.path).substr(std::string(c.path).rfind('\\') + 1));
            EXPECT_EQ(std::string(ofn.lpstrFile + ofn.nFileExtension), std::string(c.path).substr(std::string(c.path).rfind('.') + 1));
        }
    }
    // A refused name says why in a message box.
    auto asked = script::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    // rfind with position 0 tests for a prefix. "missing" was typed, so the default extension is
    // added before the file is looked for.
    EXPECT_EQ(asked[0].text.rfind("missing.exe", 0), 0u);

    // Overwriting an existing file asks first; "No" keeps the chooser from answering.
    OPENFILENAMEA ofn = Record("", OFN_OVERWRITEPROMPT);
    script::QueueFileChoice(std::string("a.exe"));
    script::QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));

    // A buffer too small for the path.
    char tiny[5] = {};
    ofn = Record("", 0);
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    script::QueueFileChoice(std::string("a.exe"));
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // On this failure the buffer holds no path but the length needed, as a WORD in its first two
    // bytes. memcpy reads it without assuming that a char array is aligned for a WORD.
    WORD needed = 0;
    std::memcpy(&needed, tiny, sizeof needed);
    EXPECT_EQ(needed, 9);  // "Q:\a.exe" and its NUL
}

// GetOpenFileNameA does not return until the dialog ends, so the test acts from the modal idle
// handler, one step per call. Each step therefore sees the dialog after it has dealt with the keys
// and clicks of the step before.
TEST_F(FileChooser, TheDialogOpensFoldersAndChoosesAFileByDoubleClick)
{
    using platform::present::headless::Click;
    using platform::present::headless::Press;
    std::string shownFolder;
    std::vector<std::function<void(HWND)>> steps = {
        [](HWND dialog) {
            SetDlgItemTextA(dialog, 1152, "sub");
            Press(VK_RETURN);  // a folder's name opens it
        },
        [&](HWND dialog) {
            char text[64] = {};
            GetDlgItemTextA(dialog, 1088, text, sizeof text);
            shownFolder = text;
            // Rows: "..", then c.exe (b.txt is not an .exe).
            RECT list{};
            GetWindowRect(GetDlgItem(dialog, 1120), &list);
            // Rows are 16 pixels high, so 16 + 8 is the middle of the second row.
            const POINT row1{list.left + 30, list.top + 16 + 8};
            // Nothing advances the manual clock between the two clicks, so they share a time and a
            // place and count as a double click.
            Click(row1);
            Click(row1);
        },
    };
    size_t next = 0;
    // Once the steps run out the dialog is cancelled. If the double click failed to choose a file,
    // the test would then fail on the result instead of hanging.
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        if (next < steps.size())
            steps[next++](dialog);
        else
            EndDialog(dialog, IDCANCEL);
    });
    OPENFILENAMEA ofn = Record("", OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(shownFolder, "Q:\\sub");
    EXPECT_STREQ(ofn.lpstrFile, "Q:\\sub\\c.exe");
    // Record leaves the index at 0; the chooser writes back the filter in use, counted from 1.
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

// Selects the start folder as soon as the chooser is ready. The TRUE says that data is a path
// string and not an item list.
int CALLBACK StartIn(HWND chooser, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED)
        SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

TEST_F(FileChooser, TheFolderChooserMovesBetweenFoldersByNameAndByItsList)
{
    using platform::present::headless::Click;
    using platform::present::headless::Press;
    std::filesystem::create_directories(folder_.File("deep/er"));
    std::vector<std::string> shown;
    // Each step looks before it acts, so an entry in shown is the outcome of the previous step and
    // the first entry is the start folder.
    auto look = [&](HWND dialog) {
        char text[64] = {};
        GetDlgItemTextA(dialog, 1088, text, sizeof text);
        shown.push_back(text);
    };
    auto type = [](const char* name) {
        return [name](HWND dialog) {
            SetDlgItemTextA(dialog, 1152, name);
            Press(VK_RETURN);
        };
    };
    std::vector<std::function<void(HWND)>> steps = {
        [&](HWND dialog) { look(dialog), type("..")(dialog); },
        [&](HWND dialog) { look(dialog), type("Q:\\deep\\er")(dialog); },
        [&](HWND dialog) { look(dialog), type("nowhere")(dialog); },  // refused with a message
        [&](HWND dialog) {
            look(dialog);
            // The last step's Enter chooses the shown folder only if the name box is empty, so the
            // refused name must not stay in it.
            SetDlgItemTextA(dialog, 1152, "");
            RECT list{};
            GetWindowRect(GetDlgItem(dialog, 1120), &list);
            const POINT dots{list.left + 30, list.top + 8};  // the first row, ".."
            Click(dots);
            Click(dots);
        },
        [&](HWND dialog) { look(dialog), Press(VK_TAB), Press(VK_RETURN); },  // from the list back to the name box
    };
    size_t next = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        if (next < steps.size())
            steps[next++](dialog);
        else
            EndDialog(dialog, IDCANCEL);
    });
    // For the one refusal, "nowhere"; the box would otherwise wait for an answer.
    script::QueueMessageBoxAnswer(IDOK);
    char display[MAX_PATH] = {};
    BROWSEINFOA info{nullptr, nullptr, display, "title", BIF_RETURNONLYFSDIRS, StartIn, reinterpret_cast<LPARAM>("Q:\\sub"), 0};
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH] = {};
    SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    EXPECT_EQ(shown, (std::vector<std::string>{"Q:\\sub", "Q:\\", "Q:\\deep\\er", "Q:\\deep\\er", "Q:\\deep"}));
    EXPECT_STREQ(path, "Q:\\deep") << "OK with no name chooses the folder shown";
    EXPECT_STREQ(display, "deep");
    const auto asked = script::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    // The message gives the full path, which shows that a bare name is resolved against the folder
    // shown and not the current directory.
    EXPECT_NE(asked[0].text.find("Q:\\deep\\er\\nowhere"), std::string::npos) << asked[0].text;
    EXPECT_EQ(script::LastChooserSelection(), "Q:\\sub");
}

// A user's own folders on the host, beside the drive table: a folder with an MP3 in it and a home folder.
class HostFolders : public FileChooser {
protected:
    void SetUp() override
    {
        FileChooser::SetUp();
        std::filesystem::create_directories(host_.File("music/albums"));
        std::ofstream(host_.File("music/song.mp3")) << "x";
        std::filesystem::create_directories(host_.File("home"));
        const char* home = std::getenv("HOME");
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv.
        savedHome_ = home ? home : "";
        setenv("HOME", host_.File("home").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", savedHome_.c_str(), 1);
        FileChooser::TearDown();
    }
    // Expected paths go through the platform's own conversion, so the tests do not fix how a host
    // path is spelled in Windows form.
    static std::string Layer(const std::string& hostPath) { return platform::paths::HostPathToWindows(hostPath); }

    test_support::TempFolder host_{"chooser-host"};
    std::string savedHome_;
};

TEST_F(HostFolders, AHostPathTypedFromTheRootIsTakenBesideTheDrivesPaths)
{
    // The rows cover a host path as the host writes it, the same path in Windows form, a name that
    // does not exist yet, a path without a drive letter and a full drive path. "music/new" passes
    // because only its folder has to exist, and it gains the default extension.
    struct Case {
        std::string typed;
        std::string path;  // as stored; empty when refused
    } cases[] = {
        {host_.File("music/song.mp3"), Layer(host_.File("music/song.mp3"))},
        {Layer(host_.File("music/song.mp3")), Layer(host_.File("music/song.mp3"))},
        {host_.File("music/new"), Layer(host_.File("music/new.exe"))},  // a new name in a host folder
        {"\\sub\\c.exe", "Q:\\sub\\c.exe"},  // the shown folder's drive has it
        {"Q:\\a.exe", "Q:\\a.exe"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        script::QueueMessageBoxAnswer(IDOK);  // a refusal's box, so that none waits (the fixture forgets the rest)
    for (const Case& c : cases) {
        OPENFILENAMEA ofn = Record("", OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
        script::QueueFileChoice(c.typed);
        EXPECT_TRUE(GetOpenFileNameA(&ofn)) << c.typed;
        EXPECT_EQ(std::string(ofn.lpstrFile), c.path) << c.typed;
        EXPECT_EQ(std::string(ofn.lpstrFile + ofn.nFileOffset), c.path.substr(c.path.rfind('\\') + 1));
    }
    EXPECT_TRUE(script::TakeAskedBoxes().empty());
}

TEST_F(HostFolders, TheFolderChooserListsTheDrivesTheHomeFolderAndTheRootAndGoesToThem)
{
    using platform::present::headless::Click;
    using platform::present::headless::Press;
    std::vector<std::string> shown;
    auto look = [&](HWND dialog) {
        char text[MAX_PATH] = {};
        GetDlgItemTextA(dialog, 1088, text, sizeof text);
        shown.push_back(text);
    };
    // The name is captured as a string by value. Arguments such as host_.File("music") + "/" are
    // temporaries that are gone by the time the step runs.
    auto type = [](const std::string& name) {
        return [name](HWND dialog) {
            SetDlgItemTextA(dialog, 1152, name.c_str());
            Press(VK_RETURN);
        };
    };
    // Double-clicks the middle of a row counted from 0: row 3 lies 16 * 3 + 8 = 56 pixels below
    // the list's top. The list must not be scrolled, since the position is taken from its top
    // edge.
    auto row = [](int index) {
        return [index](HWND dialog) {
            SetDlgItemTextA(dialog, 1152, "");
            RECT list{};
            GetWindowRect(GetDlgItem(dialog, 1120), &list);
            const POINT at{list.left + 30, list.top + 16 * index + 8};
            Click(at);
            Click(at);
        };
    };
    int drives = 0;
    // Each round clears the lowest set bit, so the loop runs once per drive.
    for (DWORD mask = GetLogicalDrives(); mask != 0; mask &= mask - 1)
        ++drives;
    // Q: is mapped, so there is at least one. With only that drive the home folder is row 3 and
    // the root row 4.
    ASSERT_GE(drives, 1);
    // In the music folder: "..", [albums], the drives, the home folder, the root.
    const int homeRow = 2 + drives, rootRow = homeRow + 1;
    std::vector<std::function<void(HWND)>> steps = {
        [&](HWND dialog) { look(dialog), type(host_.File("music"))(dialog); },  // typed as the host writes it
        [&](HWND dialog) { look(dialog), row(homeRow)(dialog); },
        [&](HWND dialog) { look(dialog), type("..")(dialog); },
        [&](HWND dialog) { look(dialog), type("music")(dialog); },
        [&](HWND dialog) { look(dialog), row(rootRow)(dialog); },
        [&](HWND dialog) { look(dialog), type("..")(dialog); },  // the root has no parent
        [&](HWND dialog) { look(dialog), row(0)(dialog); },  // the root lists no ".."
        [&](HWND dialog) { look(dialog), type("Q:")(dialog); },
        [&](HWND dialog) { look(dialog), type(host_.File("music") + "/")(dialog); },
        [&](HWND dialog) { look(dialog), type(host_.File("home"))(dialog); },  // from a host folder
        [&](HWND dialog) { look(dialog), Press(VK_RETURN); },  // OK with no name: this folder
    };
    size_t next = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        if (next < steps.size())
            steps[next++](dialog);
        else
            EndDialog(dialog, IDCANCEL);
    });
    for (int i = 0; i < 4; ++i)
        script::QueueMessageBoxAnswer(IDOK);  // a refusal's box, so that none waits
    // A start folder that is not there: the chooser lists the places to go.
    char display[MAX_PATH] = {};
    BROWSEINFOA info{nullptr, nullptr, display, "title", BIF_RETURNONLYFSDIRS, StartIn,
                     reinterpret_cast<LPARAM>("C:\\Tavo Data"), 0};
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH] = {};
    SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    const std::string music = Layer(host_.File("music")), home = Layer(host_.File("home"));
    // Stops the test here if the dialog ended early, since the checks below index up to shown[10].
    ASSERT_GE(shown.size(), 11u);
    EXPECT_EQ(shown[0], "C:\\Tavo Data");
    EXPECT_EQ(shown[1], music);
    EXPECT_EQ(shown[2], home);
    // The parent of the home folder is the temporary folder itself, from which the plain name
    // "music" then works.
    EXPECT_EQ(shown[3], Layer(host_.path()));
    EXPECT_EQ(shown[4], music);
    EXPECT_EQ(shown[5], "\\");
    EXPECT_EQ(shown[6], "\\");
    EXPECT_NE(shown[7], "\\") << "the root's first row is one of its folders";
    EXPECT_EQ(shown[8], "Q:\\");
    EXPECT_EQ(shown[9], music);
    EXPECT_EQ(shown[10], home);
    EXPECT_EQ(std::string(path), home);
    EXPECT_STREQ(display, "home");
    EXPECT_TRUE(script::TakeAskedBoxes().empty());
}

TEST_F(FileChooser, TheFrameworkFileDialogTakesAFilterOfBars)
{
    CFileDialog dialog(TRUE, "exe", "Q:\\a.exe", OFN_HIDEREADONLY, "EXE File (*.exe)|*.exe||");
    script::QueueFileChoice(std::string("sub\\c"));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "Q:\\sub\\c.exe");
    EXPECT_EQ(dialog.GetFileName(), "c.exe");
    EXPECT_EQ(dialog.GetFileExt(), "exe");
    EXPECT_EQ(dialog.GetFileTitle(), "c");
    EXPECT_EQ(dialog.GetFolderPath(), "Q:\\sub");
    // The same dialog object is run a second time, now cancelled.
    script::QueueFileChoice(std::nullopt);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
