// ShellExecute "open" and WinHelp: what reaches the desktop's opener or a program, as one argument and
// never through a shell, and the answers when nothing can start.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/drives/drives.h"
#include "platform/shell/shell_execute.h"
#include "tests/support/temp_folder.h"

namespace {

using Argv = std::vector<std::string>;

class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp_.path().empty());
        std::filesystem::create_directories(temp_.File("docs"));
        std::ofstream(temp_.File("song list.txt")) << "x";
        WriteProgram("browser", "#!/bin/sh\nexit 0\n");
        platform::drives::ClearDrives();
        platform::drives::MapDirectoryDrive('M', temp_.path());
        // Programs are matched by their exact argv[0], so the one on M: is listed under its host
        // path, which is what the launcher receives.
        installed_ = {"xdg-open", "firefox", temp_.File("browser")};
        platform::shell::test::SetProgramLauncher([this](const Argv& argv) -> DWORD {
            // Recorded before the answer is chosen, so a failed start leaves its arguments too:
            // "-x" expects both SE_ERR_FNF and {"-x"}.
            launched_.push_back(argv);
            return installed_.count(argv[0]) != 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    }
    void TearDown() override
    {
        // The launcher holds this fixture's address and must not stay set after the fixture is
        // gone.
        platform::shell::test::SetProgramLauncher(nullptr);
        platform::drives::ClearDrives();
    }
    void WriteProgram(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the file is complete and no
        // longer open for writing when a test runs it.
        std::ofstream(temp_.File(name)) << text;
        std::filesystem::permissions(temp_.File(name), std::filesystem::perms::owner_all);
    }
    // Gives the returned HINSTANCE as a number: above 32 means started, otherwise it is an SE_ERR
    // code.
    static intptr_t Open(const char* verb, const char* file, const char* parameters)
    {
        return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, verb, file, parameters, nullptr, SW_SHOW));
    }

    test_support::TempFolder temp_{"orvella-shell"};
    std::set<std::string> installed_;
    std::vector<Argv> launched_;
};

TEST_F(ShellExecuteTest, EachFileGoesAsOneArgumentToTheOpenerOrItsProgram)
{
    struct Case {
        const char* verb;
        const char* file;
        const char* parameters;
        bool started;
        int error;  // the answer when not started
        Argv argv;  // empty: nothing was launched
    };
    // Files are named by their M: path in the call but expected by their host path in the launch.
    const std::string list = temp_.File("song list.txt");
    const std::string browser = temp_.File("browser");
    const Case cases[] = {
        {"open", "http://example.com/a?b=1&c=2", nullptr, true, 0, {"xdg-open", "http://example.com/a?b=1&c=2"}},
        {"open", "https://example.com/x y;$(id)`id`|z", "", true, 0, {"xdg-open", "https://example.com/x y;$(id)`id`|z"}},
        {nullptr, "https://example.com/", nullptr, true, 0, {"xdg-open", "https://example.com/"}},
        {"open", "file:///etc/passwd", nullptr, true, 0, {"xdg-open", "file:///etc/passwd"}},
        {"open", "M:\\song list.txt", nullptr, true, 0, {"xdg-open", list}},
        {"open", "M:\\docs", nullptr, true, 0, {"xdg-open", temp_.File("docs")}},
        {"open", "firefox", "https://example.com/a b", true, 0, {"firefox", "https://example.com/a b"}},
        {"open", "M:\\browser", "http://x/?q=a b&c", true, 0, {browser, "http://x/?q=a b&c"}},
        {"open", "M:\\browser", nullptr, true, 0, {browser}},
        // A name that is neither an address nor a file is a program's name, never an opener's option.
        {"open", "-x", nullptr, false, SE_ERR_FNF, {"-x"}},
        {"open", "no-such-browser", "http://x", false, SE_ERR_FNF, {"no-such-browser", "http://x"}},
        {"open", "M:\\missing.txt", nullptr, false, SE_ERR_FNF, {}},
        {"open", "Q:\\unmapped\\page.html", nullptr, false, SE_ERR_FNF, {}},
        {"open", " http://example.com/", nullptr, false, SE_ERR_FNF, {}},
        {"open", "", nullptr, false, SE_ERR_FNF, {}},
        {"open", nullptr, nullptr, false, SE_ERR_FNF, {}},
        // An address or a document is not run with parameters: only a program takes them.
        {"open", "http://example.com/", "--new-window", false, SE_ERR_FNF, {}},
        {"open", "M:\\song list.txt", "http://x", false, SE_ERR_FNF, {}},
        {"edit", "http://example.com/", nullptr, false, SE_ERR_NOASSOC, {}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.verb ? c.verb : "(none)") + " [" + (c.file ? c.file : "(null)") + "] [" +
                                  (c.parameters ? c.parameters : "(null)") + "]";
        launched_.clear();
        const intptr_t answer = Open(c.verb, c.file, c.parameters);
        if (c.started)
            EXPECT_GT(answer, 32) << label;
        else
            EXPECT_EQ(answer, c.error) << label;
        // The whole list is compared, so a second launch or a split argument fails as well.
        EXPECT_EQ(launched_, c.argv.empty() ? std::vector<Argv>{} : std::vector<Argv>{c.argv}) << label;
    }
}

TEST_F(ShellExecuteTest, TheHelpFileOpensWithTheOpenerWhenItExists)
{
    std::ofstream(temp_.File("Orvella.hlp")) << "help";
    EXPECT_TRUE(WinHelpA(nullptr, "M:\\Orvella.hlp", HELP_CONTENTS, 0));
    EXPECT_EQ(launched_, (std::vector<Argv>{{"xdg-open", temp_.File("Orvella.hlp")}}));
    launched_.clear();
    EXPECT_FALSE(WinHelpA(nullptr, "M:\\Missing.hlp", HELP_CONTENTS, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // HELP_QUIT succeeds without a launch; the empty list below also covers the missing file
    // above.
    EXPECT_TRUE(WinHelpA(nullptr, "M:\\Orvella.hlp", HELP_QUIT, 0));
    EXPECT_TRUE(launched_.empty());
    // The launcher reads installed_ at each call, so xdg-open now gets ERROR_FILE_NOT_FOUND.
    installed_.clear();  // no opener on this desktop
    EXPECT_FALSE(WinHelpA(nullptr, "M:\\Orvella.hlp", HELP_CONTENTS, 0));
}

// The real start: the program gets exactly one argument, blanks and shell characters as they are.
TEST_F(ShellExecuteTest, AProgramRunsWithTheAddressAsItsOneArgument)
{
    platform::shell::test::SetProgramLauncher(nullptr);
    const std::string fifo = temp_.File("arguments");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The script writes its argument count, then each argument on its own line, into the FIFO.
    WriteProgram("echo-arguments", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + fifo + "'\n");
    // The reading end opens before the program starts; without O_NONBLOCK this open would wait for
    // a writer that does not exist yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string address = "http://a b/?c=$(touch pwned)&d;e`id` 'f'";
    EXPECT_GT(Open("open", "M:\\echo-arguments", address.c_str()), 32);
    std::string heard;
    for (;;) {
        // The limit only keeps a broken start from hanging the test; the program answers at once.
        pollfd p{reader, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        // A read of 0 means no writer: before any text the loop goes on, after some text the
        // program has finished. A failed read just polls again.
        if (n > 0)
            heard.append(buffer, static_cast<size_t>(n));
        else if (n == 0 && !heard.empty())
            break;
    }
    ::close(reader);
    // One argument gives "1" and then the address unchanged; a split at its blanks would raise the
    // count.
    EXPECT_EQ(heard, "1\n" + address + "\n");
}

TEST_F(ShellExecuteTest, AProgramThatCannotStartAnswersFileNotFound)
{
    platform::shell::test::SetProgramLauncher(nullptr);
    // Created without execute permission, so it exists but cannot be run.
    std::ofstream(temp_.File("not-a-program")) << "x";
    EXPECT_EQ(Open("open", "orvella-no-such-program", "http://x"), SE_ERR_FNF);
    EXPECT_EQ(Open("open", "M:\\not-a-program", "http://x"), SE_ERR_FNF);
    // The literal is split because "\x7fE" would be read as one longer hex escape. The file is
    // executable, but its content is no valid ELF image.
    WriteProgram("bad-format", "\x7f" "ELF garbage");
    EXPECT_EQ(Open("open", "M:\\bad-format", "http://x"), SE_ERR_FNF);
}

}  // namespace
