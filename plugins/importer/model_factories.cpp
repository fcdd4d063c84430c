/*
 * Loads two DLLs and turns their numbered exports into typed factory pointers. Construction loads
 * both modules and binds the core's factories at once, while the stream operations are looked up
 * anew on each request. An absent module or export ends as a null pointer rather than an error.
 * The destructor drops both module references, so the pointers handed out must not be called after
 * the BoundModules object is gone.
 */
#include "plugins/importer/model_factories.h"

#include "platform/debug/debug.h"
#include "platform/loader/loader.h"

namespace importer {
namespace {

constexpr const char* kCoreModule = "ZovCore.dll";
constexpr const char* kStreamModule = "OV004.dll";
constexpr int kAacPlayerOrdinal = 1;
constexpr int kMp3PlayerOrdinal = 10;

template <class Interface>
void Bind(HMODULE module, int ordinal, Factory<Interface>& out)
{
    // MAKEINTRESOURCEA carries the ordinal in the low word of the name pointer, so the number must
    // fit 16 bits.
    out = module ? reinterpret_cast<Factory<Interface>>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) : nullptr;
}

HMODULE Load(const char* name)
{
    HMODULE module = LoadLibraryA(name);
    if (module == nullptr) {
        const std::string line = std::string("package importer: ") + name + " is not available\n";
        OutputDebugStringA(line.c_str());
    }
    return module;
}

}  // namespace

BoundModules::BoundModules() : core_(Load(kCoreModule)), stream_(Load(kStreamModule))
{
    Bind(core_, 1, model_.graphicButton);
    Bind(core_, 3, model_.fileItem);
    Bind(core_, 4, model_.marker);
    Bind(core_, 5, model_.menuController);
    Bind(core_, 6, model_.title);
    Bind(core_, 7, model_.menuPage);
    Bind(core_, 8, model_.pageSequence);
    Bind(core_, 9, model_.slideshowController);
    Bind(core_, 10, model_.track);
}

BoundModules::~BoundModules()
{
    if (stream_)
        FreeLibrary(stream_);
    if (core_)
        FreeLibrary(core_);
}

StreamFactories BoundModules::Streams() const
{
    StreamFactories streams;
    Factory<IAspOperation> aac = nullptr;
    Factory<IAspOperation> mp3 = nullptr;
    Bind(stream_, kAacPlayerOrdinal, aac);
    Bind(stream_, kMp3PlayerOrdinal, mp3);
    // A codec without a factory gets no entry, so a lookup simply misses.
    if (aac)
        streams[0] = aac;
    if (mp3) {
        streams[5] = mp3;
        streams[10] = mp3;
    }
    return streams;
}

}  // namespace importer
