// The file types: open commands in the layer's classes root and the desktop's entries, which the
// desktop's own validator accepts for any program path.
#include "app/shell/file_types.h"

#include "app/shell/desktop_databases.h"
#include "app/shell/desktop_entries.h"
#include "platform/drives/paths.h"
#include "tests/app_shell/shell_fixture.h"
#include "tests/support/environment_value.h"
#include "tests/support/outside_tool.h"

namespace shell_test {
namespace {

class FileTypes : public ShellTest {
protected:
    std::string Classes(const std::string& subKey) { return Text(HKEY_CLASSES_ROOT, subKey); }

    void Validate(const std::string& file)
    {
        // The skip leaves only this function, so the checks after the call still run, though the
        // test is then marked as skipped.
        if (!test_support::HaveTool("desktop-file-validate"))
            GTEST_SKIP() << "desktop-file-validate is not installed";
        const std::string report = test_support::ToolOutput("desktop-file-validate '" + file + "'; echo rc=$?");
        EXPECT_NE(report.find("rc=0"), std::string::npos) << report;
        EXPECT_EQ(report.find("error"), std::string::npos) << report;
    }
};

TEST_F(FileTypes, BothTypesOpenTheProgramThroughTheClassesRootAndTheDesktop)
{
    // The module is given as a layer path for the registry command and the program as a host path
    // for the desktop entry. Both contain a space, so a command without quotes would break apart
    // at "Tavo Player".
    const std::string module = "\\opt\\Tavo Player\\orvella";
    shell::RegisterFileTypesFor(module, temp_.File("Tavo Player/orvella"));
    const std::string command = "\"\\opt\\Tavo Player\\orvella\" \"%1\"";
    struct Case {
        const char* key;
        std::string value;
    };
    // Opening a file takes two lookups: the extension key names a type key, and the command lies
    // under that type. Both ends are checked for each extension, since either one alone would open
    // nothing.
    const Case cases[] = {
        {"sdi_auto_file", "Orvella File"},          {"sdi_auto_file\\shell\\open\\command", command},
        {".sdi", "sdi_auto_file"},                  {"aacx_auto_file", "Orvella File"},
        {"aacx_auto_file\\shell\\open\\command", command}, {".aacx", "aacx_auto_file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Classes(c.key), c.value) << c.key;
    // The classes root is the machine-wide classes key of the layer.
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Classes\\.sdi"), "sdi_auto_file");

    const std::string entry = temp_.File("data/applications/orvella.desktop");
    Validate(entry);
    const std::string text = test_support::ToolOutput("cat '" + entry + "'");
    EXPECT_NE(text.find("MimeType=application/x-orvella-sdi;application/x-orvella-aacx;\n"), std::string::npos);
    const std::string package = temp_.File("data/mime/packages/orvella.xml");
    EXPECT_TRUE(test_support::RunQuietly("xmllint --noout --nonet '" + package + "'"));
    EXPECT_NE(test_support::ToolOutput("cat '" + package + "'").find("<glob pattern=\"*.aacx\"/>"), std::string::npos);
}

TEST_F(FileTypes, ProgramPathsAreQuotedForTheExecLine)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // The expected texts are raw strings, exactly as they stand in the entry. Escaping happens
    // twice: in a"b the quote first gets a backslash, and that backslash is then doubled, giving
    // a\\"b. A backslash in the path therefore ends up as four, and $ and ` are treated like the
    // quote. A percent sign is doubled instead, since a single one starts a field code. A line
    // break has no valid form and gives an empty result.
    const Case cases[] = {
        {"/opt/orvella", R"("/opt/orvella")"},
        {"/opt/Tavo Player/orvella", R"("/opt/Tavo Player/orvella")"},
        {"/opt/a\"b/orvella", R"("/opt/a\\"b/orvella")"},
        {"/opt/a\\b/orvella", R"("/opt/a\\\\b/orvella")"},
        {"/opt/$HOME`x`/orvella", R"("/opt/\\$HOME\\`x\\`/orvella")"},
        {"/opt/100%/orvella", R"("/opt/100%%/orvella")"},
        {"/opt/a\nb/orvella", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::DesktopExecArgument(c.path), c.exec) << c.path;

    // The desktop's validator reads every such entry as well formed.
    const std::string awkward = temp_.File("a \"b\" $c `d` 100% e\\f/orvella");
    ASSERT_TRUE(shell::WriteFileTypeEntries(awkward));
    Validate(temp_.File("data/applications/orvella.desktop"));
    // A path without a valid Exec form has to be refused as a whole, not written with an empty
    // command.
    EXPECT_FALSE(shell::WriteFileTypeEntries("/opt/a\nb"));
}

TEST_F(FileTypes, EntriesGoUnderTheUsersDataFolderOnly)
{
    // A relative XDG_DATA_HOME is ignored as if it were unset, and the folder under HOME is used.
    // With HOME gone too there is no folder at all, and writing has to fail instead of landing in
    // the current directory.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(shell::UserDataFolder(), temp_.File("home") + "/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(shell::UserDataFolder(), temp_.File("home") + "/.local/share");
    unsetenv("HOME");
    EXPECT_EQ(shell::UserDataFolder(), "");
    EXPECT_FALSE(shell::WriteFileTypeEntries("/opt/orvella"));
}

// Without the desktop's tools the desktop goes on reading stale databases: said once a run, naming both.
TEST_F(FileTypes, MissingDesktopToolsAreSaidOnceOnStandardError)
{
    std::filesystem::create_directories(temp_.File("no tools"));
    // PATH names one empty folder, so neither tool can be found even where both are installed.
    test_support::EnvironmentValue path("PATH", temp_.File("no tools"));
    ASSERT_TRUE(shell::WriteFileTypeEntries("/opt/orvella"));
    testing::internal::CaptureStderr();
    shell::UpdateDesktopDatabases();
    // The second call must stay silent, as the notice is given once for the process.
    shell::UpdateDesktopDatabases();
    const std::string said = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    // Counts each place where the phrase occurs, going on one character past the last find. One
    // hit together with both program names below means a single notice covers both tools.
    for (size_t at = said.find("not installed"); at != std::string::npos; at = said.find("not installed", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
    for (const shell::DesktopTool& tool : shell::kDesktopTools)
        EXPECT_NE(said.find(tool.program), std::string::npos) << said;
    // The absence of the cache file shows that no database tool ran after all.
    EXPECT_FALSE(std::filesystem::exists(temp_.File("data/mime/mime.cache")));
}

}  // namespace
}  // namespace shell_test
