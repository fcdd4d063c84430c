// Unloading the stream processor, in a process of its own: there the card device plug-in beside the
// program is loaded with the module (this program maps its name away), and objects left alive by an
// unload stay behind in that process only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asp_byte_buffer.h"
#include "asp_operation.h"
#include "platform/loader/loader.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/stream_operations/recording_sink.h"
#include "tests/support/aac_encode.h"
#include "tests/support/child_process.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/stream/operation_playback.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kCallbackWindowClass = "ZovTrackCallbackWindowClass";

// What an unload leaves alive: reachable from here (a plain array, which no destructor clears before the
// leak check at exit), so that the process ends without a leak report.
IZovObject* g_leftAlive[2] = {};
// The operations keep the last sink they were given, for the process.
stream_ops_test::RecordingSink* g_sink = nullptr;

// Whether the card device plug-in is loaded through the layer's loader. (Its image may stay mapped after
// its last FreeLibrary when it holds unique symbols; the loader's count is what the module controls.)
bool PlugInLoaded()
{
    const HMODULE plugIn = GetModuleHandleA("Halyard.dll");
    const std::vector<HMODULE> loaded = platform::loader::LoadedModules();
    return plugIn != nullptr && std::find(loaded.begin(), loaded.end(), plugIn) != loaded.end();
}

// Whether a window class of this name can be registered (and it is unregistered again).
bool ClassIsFree(const char* name)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = name;
    if (RegisterClassA(&windowClass) == 0)
        return false;
    UnregisterClassA(name, nullptr);
    return true;
}

template <class Interface>
Interface* Make(HMODULE module, int ordinal)
{
    auto factory = reinterpret_cast<HRESULT (*)(Interface**)>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
    Interface* object = nullptr;
    return factory != nullptr && factory(&object) == S_OK ? object : nullptr;
}

// Plays the content file's track to its end on the simulated device; true after a normal end with PCM.
bool PlaysToTheEnd(HMODULE module, const std::string& content)
{
    if (g_sink == nullptr) {
        g_sink = new stream_ops_test::RecordingSink();
        g_sink->AddRef();
    }
    stream_ops_test::RecordingSink* sink = g_sink;
    sink->notices.clear();
    test_support::ContentAudio track;
    IAspOperation* player = Make<IAspOperation>(module, 1);
    bool ended = false;
    if (player != nullptr && test_support::RegisterContentAudio(content, sink->registry, track)) {
        player->Init(track.label.c_str(), sink, 0);
        if (player->Play("", 0, 0, -1, 0) == S_OK) {
            const stream_ops_test::Notice end{kNoticePlayState, 2, 0, 0};
            ended = test_support::PlayUntil(player, [&] { return !sink->notices.empty() && sink->notices.back() == end; });
        }
    }
    if (player != nullptr)
        player->Release();
    return ended && !platform::wave::test::TakePlayedBytes().empty();
}

// args: "live" or "none", the content file. Exit codes name the step that went wrong.
int UnloadStreamProcessor(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return 2;
    platform::clock::UseManualClock();
    platform::wave::UseSimulatedWaveOut();
    if (PlugInLoaded())
        return 3;
    HMODULE module = LoadLibraryA("OV004.dll");
    if (module == nullptr)
        return 4;
    if (!PlugInLoaded())
        return 5;  // the plug-in beside the program is loaded with the module
    if (!PlaysToTheEnd(module, args[1]))
        return 6;
    IAspOperation* player = Make<IAspOperation>(module, 1);
    IAspByteBuffer* buffer = Make<IAspByteBuffer>(module, 6);
    if (player == nullptr || buffer == nullptr)
        return 7;
    if (args[0] == "live") {
        g_leftAlive[0] = player;
        g_leftAlive[1] = buffer;
    } else {
        player->Release();
        buffer->Release();
    }
    FreeLibrary(module);
    if (PlugInLoaded())
        return 8;  // freed with the module
    if (!ClassIsFree(kCallbackWindowClass))
        return 9;  // the callback window's class went with the module's code
    // Loaded again, the module starts from no live objects and plays through a window of its own.
    module = LoadLibraryA("OV004.dll");
    if (module == nullptr || !PlugInLoaded())
        return 10;
    if (!PlaysToTheEnd(module, args[1]))
        return 11;
    FreeLibrary(module);
    return 0;
}

const test_support::ChildRoleRegistrar kUnloadRole("unload-stream-processor", UnloadStreamProcessor);

TEST(ModuleUnload, WithLiveObjectsAndWithNoneThePlugInGoesAndAReloadPlays)
{
    test_support::TempFolder folder("stream-unload");
    const std::vector<uint8_t> adts =
        test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, 0.5), 44100, 2, 128000);
    const std::string content = test_support::WriteAacContentFile(folder.path(), adts, "Tone");
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(test_support::RunChild("unload-stream-processor", {"none", content}), 0);
    EXPECT_EQ(test_support::RunChild("unload-stream-processor", {"live", content}), 0);
}

}  // namespace
