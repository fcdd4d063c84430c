// Importing a 120 s MP3 as AAC through the content library (import-file) against ffmpeg converting the
// same file to AAC at 128 kbit/s, as whole processes in one run; prints the CPU-time ratio.
#include <cstdio>
#include <string>

#include "bench/common/process_comparison.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

int main()
{
    test_support::TempFolder folder("import-bench");
    const std::string wav = folder.File("signal.wav");
    const std::string mp3 = folder.File("signal.mp3");
    if (!benchsupport::MakeSignalWav(120, wav) ||
        !test_support::RunQuietly("ffmpeg -v error -y -i " + wav + " -c:a libmp3lame -b:a 192k " + mp3)) {
        std::fprintf(stderr, "import_file_bench: ffmpeg cannot make the MP3 input\n");
        return 1;
    }
    const std::string harness = benchsupport::BesideThisProgram("import-file");
    const std::vector<benchsupport::Contender> contenders = {
        {"import-file", [&](const std::string& in, const std::string& out) {
             return std::vector<std::string>{harness, in, out};
         }, ""},
        {"ffmpeg aac", [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{"ffmpeg", "-v", "error", "-y", "-i", in, "-c:a", "aac", "-b:a", "128k",
                                             out};
         }, ".m4a"},
    };
    return benchsupport::CompareWholeProcesses("MP3 import to AAC", contenders, {{"120 s", mp3}}, folder.path())
               ? 0
               : 1;
}
