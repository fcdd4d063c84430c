// import-file IN FOLDER: imports an MP3 or a WAVE file into FOLDER as a content file through the content
// library's ImportFile (MP3 and WAVE converted to AAC at 128 kbit/s) and prints the new file's name.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "asp_operation.h"
#include "content_library.h"
#include "core/library/wave_probe.h"
#include "core/util/bstr_text.h"
#include "core_factories.h"
#include "event_manager_events.h"
#include "platform/win32.h"
#include "tests/support/core/import_sink.h"

namespace {

// The conversion modes handed to ImportFileShort; the probe of the source chooses between them.
constexpr int32_t kModeMp3ToAac = 0;
constexpr int32_t kModeWaveToAac = 2;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: import-file IN FOLDER\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string folder = argv[2];
    struct stat input {};
    if (stat(source.c_str(), &input) != 0) {
        std::fprintf(stderr, "import-file: cannot read %s: %s\n", source.c_str(), std::strerror(errno));
        return 1;
    }
    // Checked before the target folder is made, so that an unusable source leaves no new folder
    // behind.
    if (!S_ISREG(input.st_mode) || input.st_size == 0) {
        std::fprintf(stderr, "import-file: %s holds no audio (%s)\n", source.c_str(),
                     S_ISDIR(input.st_mode) ? "it is a folder" : "it is empty");
        return 1;
    }
    // An existing folder is fine; one made here goes again when the import fails.
    const bool madeFolder = mkdir(folder.c_str(), 0777) == 0;
    if (!madeFolder && errno != EEXIST) {
        std::fprintf(stderr, "import-file: cannot make the folder %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    // mkdir gives EEXIST for a plain file of that name too, so only this check shows that the
    // target is a folder.
    struct stat target {};
    if (stat(folder.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
        std::fprintf(stderr, "import-file: %s is no folder\n", folder.c_str());
        return 1;
    }
    auto dropFolder = [&] {
        // rmdir removes an empty folder only; one that holds any file stays.
        if (madeFolder)
            rmdir(folder.c_str());
    };
    zov::WaveDataChunk wave;
    // Whatever the probe does not take for a WAVE file is tried as MP3, which is why the message
    // for a refused start names both formats.
    const int32_t mode = zov::ProbeWaveFile(source.c_str(), &wave) ? kModeWaveToAac : kModeMp3ToAac;

    IContentLibrary* library = CreateCoreObject<IContentLibrary>(kCoreContentLibrary);
    if (library == nullptr) {
        std::fprintf(stderr, "import-file: the content library cannot be loaded\n");
        return 1;
    }
    auto* sink = new test_support::ImportSink();
    // This reference of our own keeps the sink readable after the library has let go of it; it is
    // given back last.
    sink->AddRef();
    library->SetEventManager(sink);

    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so "a.mp3" stays whole,
    // while "/music/a.mp3" becomes "a.mp3".
    const std::string name = source.substr(source.find_last_of('/') + 1);
    const int32_t bitRate = 128000;
    BSTR fileName = nullptr;
    const HRESULT started = library->ImportFileShort(folder.c_str(), source.c_str(), mode, name.c_str(), "",
                                                     nullptr, &fileName, 1, 1, &bitRate);
    std::string output;
    zov::BstrToNarrow(fileName, output);
    // The name has been copied into output, so the BSTR can go here, before the paths for success
    // and failure part.
    SysFreeString(fileName);
    if (started != S_OK) {
        std::fprintf(stderr, "import-file: %s is neither a WAVE file nor an MP3 stream the import takes (0x%08X)\n",
                     source.c_str(), static_cast<unsigned>(started));
        library->SetEventManager(nullptr);
        library->Release();
        sink->Release();
        dropFolder();
        return 1;
    }
    // Sleeps until a message is queued, handles what is waiting, then asks the sink again. The
    // wait has no time limit: the loop ends only when the sink reports that it has finished.
    while (!sink->Finished()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        platform::test::PumpUntilIdle();
    }
    library->CloseImport();
    // The sink's verdict alone decides the exit code; stream errors are printed but do not by
    // themselves make the import fail.
    const bool ok = sink->EndedNormally();
    for (int32_t code : sink->errors)
        std::fprintf(stderr, "import-file: stream error %d\n", code);
    library->SetEventManager(nullptr);
    library->Release();
    sink->Release();
    if (!ok) {
        std::fprintf(stderr, "import-file: the import of %s stopped before its end\n", source.c_str());
        dropFolder();
        return 1;
    }
    // Only the name goes to standard output, messages go to standard error, so a script can
    // capture the name.
    std::printf("%s\n", output.c_str());
    return 0;
}
