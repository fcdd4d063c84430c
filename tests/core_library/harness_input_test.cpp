// The command-line harnesses given input they cannot use, run as a person runs them: each says why on its
// standard error and ends with a failing code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs library-list and cd-rip through RunTool with a missing folder, a plain file, and settings
// that are empty, name no disc or do not exist. Each run must end with a positive code and name
// the problem on standard error.
TEST(HarnessInput, UnusableInputIsRefusedWithAMessageAndAFailingCode)
{
    const char* bin = std::getenv("ORVELLA_BIN_DIR");
    // The harnesses are looked up in the bench folder beside the bin folder. With the variable
    // unset the path stays empty and the test is skipped.
    const std::string bench = bin != nullptr ? std::string(bin) + "/../bench/" : "";
    if (bench.empty() || access((bench + "library-list").c_str(), X_OK) != 0 || access((bench + "cd-rip").c_str(), X_OK) != 0)
        GTEST_SKIP() << "the harnesses are built with the benchmarks, which sanitizer builds leave out";
    test_support::TempFolder folder{"harness-input"};
    const std::string empty = folder.path() + "/empty.settings";
    std::ofstream(empty).flush();
    const std::string noDisc = folder.path() + "/no-disc.settings";
    // Unlike the empty file, this one has a valid-looking entry, yet the message must still be
    // about the disc.
    std::ofstream(noDisc) << "vendor = TEST\n";
    const std::string file = folder.path() + "/plain.txt";
    std::ofstream(file) << "not a folder\n";
    struct Case {
        std::string command;
        const char* says;  // a word of the message
    };
    const Case cases[] = {
        {"library-list " + folder.path() + "/missing", "missing"},
        {"library-list " + file, "plain.txt"},
        {"cd-rip " + empty + " 0 10 " + folder.path() + "/out.raw", "disc"},
        {"cd-rip " + noDisc + " 0 10 " + folder.path() + "/out.raw", "disc"},
        {"cd-rip " + folder.path() + "/missing.settings 0 10 " + folder.path() + "/out.raw", "missing.settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string errors = folder.path() + "/stderr.txt";
        // Standard output is dropped, and the single > empties stderr.txt on each run, so a
        // message from an earlier case cannot satisfy a later one.
        const int code = test_support::RunTool(bench + c.command + " >/dev/null 2>" + errors);
        EXPECT_NE(code, 0);
        // A negative code would mean the harness crashed instead of refusing its input.
        EXPECT_GT(code, 0) << "ended by a signal";
        std::ifstream in(errors);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

}  // namespace
