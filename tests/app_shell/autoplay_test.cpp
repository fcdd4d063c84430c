// The audio-CD AutoPlay redirected to the program while it runs and put back at exit, also when a run
// was killed between the two.
#include "app/shell/autoplay.h"

#include <filesystem>
#include <optional>

#include "app/shell/desktop_entries.h"
#include "app/shell/profile_settings.h"
#include "tests/app_shell/shell_fixture.h"
#include "tests/support/outside_tool.h"

namespace shell_test {
namespace {

// Windows registry key names ignore case, so shell here and Shell below are the same key: the verb
// is its default value, and the play command lies beneath it.
constexpr char kCommand[] = "AudioCD\\shell\\play\\command";
constexpr char kShell[] = "AudioCD\\Shell";

class AutoPlay : public ShellTest {
protected:
    // Lays out the registry as another player would have left it. A null argument creates no key,
    // "" creates the key without setting its default value, and other text becomes that value.
    void Original(const char* command, const char* verb)
    {
        Key key;
        if (command != nullptr) {
            ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, kCommand, key), ERROR_SUCCESS);
            if (*command != '\0') {
                ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, kCommand, nullptr, command), ERROR_SUCCESS);
            }
        }
        if (verb != nullptr) {
            Key shell;
            ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, kShell, shell), ERROR_SUCCESS);
            if (*verb != '\0') {
                ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, kShell, nullptr, verb), ERROR_SUCCESS);
            }
        }
    }
    void Redirect() { shell::RedirectAudioCdAutoPlayFor("orvella", temp_.File("bin/orvella")); }
    void Restore() { shell::RestoreAudioCdAutoPlayFor("orvella"); }
    std::string Command() { return Text(HKEY_CLASSES_ROOT, kCommand); }
    std::string Verb() { return Text(HKEY_CLASSES_ROOT, kShell); }
    // The desktop entry is the second half of the redirect: Redirect() has to write it and
    // Restore() has to remove it, whatever the registry holds.
    bool HandlerExists()
    {
        return std::filesystem::exists(temp_.File("data/applications/") + shell::kAudioCdEntryFile);
    }
};

TEST_F(AutoPlay, RedirectedWhileRunningAndRestoredAfterACleanOrAKilledRun)
{
    struct Case {
        const char* name;
        const char* command;      // original play command ("" an empty key)
        const char* verb;         // original default verb
        const char* programPath;  // Settings/Tavo_Program_Path
        // The loop below redirects killedRuns + 1 times and restores once, so 2 means three
        // redirects in a row before the one restore.
        int killedRuns;           // runs that ended without their restore before the clean one
        // An empty program path falls back to the default path, while a folder gets the module's
        // file name added: D:\Apps becomes D:\Apps\orvella.exe. A command that already names the
        // program, as in the last row, is left as it is.
        const char* redirected;   // the play command while running
        const char* restoredCommand;
        // An original without a verb value comes back as "play", not as an empty verb.
        const char* restoredVerb;
    };
    const Case cases[] = {
        {"clean run", "C:\\cd\\player.exe %1", "open", "", 0, shell::kDefaultProgramPath, "C:\\cd\\player.exe %1",
         "open"},
        {"killed once", "C:\\cd\\player.exe %1", "open", "", 1, shell::kDefaultProgramPath,
         "C:\\cd\\player.exe %1", "open"},
        {"killed twice, program path naming the module", "C:\\cd\\player.exe %1", "open", "D:\\Apps", 2,
         "D:\\Apps\\orvella.exe", "C:\\cd\\player.exe %1", "open"},
        {"no verb value", "C:\\cd\\player.exe", "", "", 1, shell::kDefaultProgramPath, "C:\\cd\\player.exe", "play"},
        {"empty command goes back to empty", "", "play", "", 1, shell::kDefaultProgramPath, "", "play"},
        {"command naming the program stays", "E:\\old\\orvella.exe", "play", "", 1, "E:\\old\\orvella.exe",
         "E:\\old\\orvella.exe", "play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys left by the previous row would otherwise pass for this row's originals. The result
        // is not checked, since there may be nothing to delete on the first pass.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "AudioCD");
        ASSERT_TRUE(settings::WriteText(settings::kProgramPath, c.programPath));
        Original(c.command, c.verb);

        for (int run = 0; run <= c.killedRuns; ++run) {
            Redirect();
            EXPECT_EQ(Command(), c.redirected);
            // The default verb is blank for as long as the redirect stands, so the old verb can
            // come back only from the saved copy.
            EXPECT_EQ(Verb(), "");
            EXPECT_TRUE(HandlerExists());
            // This follows the last redirect too, so even in the clean row Restore() works from a
            // reopened store.
            RestartStore();  // the process ends here, killed or not
        }
        Restore();
        EXPECT_EQ(Command(), c.restoredCommand);
        EXPECT_EQ(Verb(), c.restoredVerb);
        EXPECT_EQ(settings::ReadText(settings::kAutoPlayCommand, "<none>"), "<none>");
        EXPECT_EQ(settings::ReadText(settings::kAutoPlayShell, "<none>"), "<none>");
        EXPECT_FALSE(HandlerExists());
    }
}

TEST_F(AutoPlay, SavedValuesAreKeptAcrossARunThatNeverRestored)
{
    Original("C:\\cd\\player.exe %1", "open");
    Redirect();
    RestartStore();
    EXPECT_EQ(settings::ReadText(settings::kAutoPlayCommand), "C:\\cd\\player.exe %1");
    EXPECT_EQ(settings::ReadText(settings::kAutoPlayShell), "open");
    // The next start reads the redirected values but keeps what the killed run saved.
    Redirect();
    // At this point the registry holds the program's own command. Saving that over the first copy
    // would lose the user's original for good.
    EXPECT_EQ(settings::ReadText(settings::kAutoPlayCommand), "C:\\cd\\player.exe %1");
    EXPECT_EQ(settings::ReadText(settings::kAutoPlayShell), "open");
}

TEST_F(AutoPlay, MissingKeysAreSkippedAndTheHandlerEntryValidates)
{
    Redirect();
    // Redirect() must not create the AudioCD keys where there were none, and it then has nothing
    // to save; the desktop entry is written all the same.
    EXPECT_EQ(Command(), "<missing>");
    EXPECT_EQ(Verb(), "<missing>");
    EXPECT_EQ(settings::ReadText(settings::kAutoPlayCommand, "<none>"), "<none>");
    ASSERT_TRUE(HandlerExists());
    if (test_support::HaveTool("desktop-file-validate")) {
        const std::string file = temp_.File("data/applications/") + shell::kAudioCdEntryFile;
        // The exit code is echoed into the output because the helper hands back text; a missing
        // tool only leaves out these checks.
        const std::string report = test_support::ToolOutput("desktop-file-validate '" + file + "'; echo rc=$?");
        EXPECT_NE(report.find("rc=0"), std::string::npos) << report;
        EXPECT_NE(test_support::ToolOutput("cat '" + file + "'").find("MimeType=x-content/audio-cdda;"),
                  std::string::npos);
    }
    // With nothing saved, restoring still removes the entry and must not bring the missing command
    // key into being.
    Restore();
    EXPECT_FALSE(HandlerExists());
    EXPECT_EQ(Command(), "<missing>");
}

}  // namespace
}  // namespace shell_test
