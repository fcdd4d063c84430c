// ALSA's own error lines go to the debugger output, not to stderr: where no sound device opens (here an
// ALSA configuration that defines none), a process that asks for the wave devices and the mixer leaves
// stderr empty, and its debugger output holds the layer's one line about it with ALSA's lines beside it.
// The asking runs in a child process, whose ALSA reads only the configuration it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/debug/debug.h"
#include "platform/mixer/mixer.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_in.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// args: the ALSA configuration, the file that takes stderr, the file that takes the debugger output.
int AskAlsaWithoutDevices(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return 10;
    setenv("ALSA_CONFIG_PATH", args[0].c_str(), 1);
    setenv("ORVELLA_WAVE", "alsa", 1);
    unsetenv("ORVELLA_DEBUG_OUTPUT");
    const int errors = open(args[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors < 0 || dup2(errors, STDERR_FILENO) < 0)
        return 11;
    close(errors);
    const UINT found = waveOutGetNumDevs() + waveInGetNumDevs() + mixerGetNumDevs();
    std::ofstream out(args[2]);
    for (const std::string& line : platform::debug::TakeOutput())
        out << line;
    return found == 0 ? 0 : 12;
}

const test_support::ChildRoleRegistrar kAlsaRole("alsa-without-devices", AskAlsaWithoutDevices);

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AlsaErrors, GoToTheDebuggerOutputWhereNoDeviceOpens)
{
    test_support::TempFolder folder("alsa-errors");
    ASSERT_FALSE(folder.path().empty());
    const std::string config = folder.File("asound.conf");
    std::ofstream(config) << "# no devices\n";
    ASSERT_EQ(test_support::RunChild("alsa-without-devices", {config, folder.File("stderr.txt"), folder.File("debug.txt")}), 0)
        << "a device was found with a configuration that defines none";
    EXPECT_EQ(ReadAll(folder.File("stderr.txt")), "");
    const std::string debug = ReadAll(folder.File("debug.txt"));
    EXPECT_NE(debug.find("wave: no sound device opens"), std::string::npos) << debug;
    EXPECT_NE(debug.find("alsa: "), std::string::npos) << "ALSA's own lines are missing:\n" << debug;
}

}  // namespace
