/*
 * Loads the content plug-in modules and creates plug-in objects from their factories.
 * CreateContentPlugIn asks the single PlugInModules object for the factory of a source kind and
 * calls it. The card module is loaded at start and can be unloaded and loaded again from outside;
 * the others are loaded when their kind is first asked for.
 */
#include "core/library/plugin_loader.h"

#include <cstring>
#include <string>

#include "platform/loader/loader.h"

namespace zov {
namespace {

constexpr DWORD kMaxModulePath = 260;
constexpr const char* kCardPlugInFile = "Shoalmark.dll";
constexpr const char* kCardPlugInFactory = "CZovShoalmark_CoCreateInstance";

// The plug-ins bound by their ordinal-1 factory, loaded on first use and kept until the module goes.
struct BoundPlugIn {
    int32_t kind;
    const char* file;
    HMODULE module = nullptr;
};

class PlugInModules {
public:
    PlugInModules() { LoadCard(); }
    ~PlugInModules()
    {
        UnloadCard();
        for (BoundPlugIn& plugIn : bound_) {
            if (plugIn.module != nullptr)
                FreeLibrary(plugIn.module);
            plugIn.module = nullptr;
        }
    }
    PlugInModules(const PlugInModules&) = delete;
    PlugInModules& operator=(const PlugInModules&) = delete;

    void LoadCard()
    {
        // Loading only when nothing is held keeps one module reference, which the single
        // FreeLibrary in UnloadCard gives back.
        if (card_ == nullptr)
            card_ = LoadPlugInByName(kCardPlugInFile);
    }
    void UnloadCard()
    {
        if (card_ != nullptr)
            FreeLibrary(card_);
        card_ = nullptr;
    }

    ContentPlugInFactory FactoryFor(int32_t kind)
    {
        if (kind == kSourceCard) {
            // The card module is not loaded on demand: after UnloadCard, card sources have no
            // factory until LoadCard runs again.
            if (card_ == nullptr)
                return nullptr;
            return reinterpret_cast<ContentPlugInFactory>(GetProcAddress(card_, kCardPlugInFactory));
        }
        for (BoundPlugIn& plugIn : bound_) {
            if (plugIn.kind != kind)
                continue;
            // A failed load leaves module null, so the next request for this kind tries again.
            if (plugIn.module == nullptr)
                plugIn.module = LoadPlugInByName(plugIn.file);
            if (plugIn.module == nullptr)
                return nullptr;
            return reinterpret_cast<ContentPlugInFactory>(GetProcAddress(plugIn.module, MAKEINTRESOURCEA(1)));
        }
        return nullptr;
    }

private:
    BoundPlugIn bound_[3] = {
        {kSourceOwnFiles, "ZovPlugIn.dll"}, {kSourceAudioCd, "Saltings.dll"}, {kSourceDownloads, "Drumlin.dll"}};
    HMODULE card_ = nullptr;
};

// Made while the module's static objects are constructed, so the card plug-in is loaded when the module
// is; destroyed, and the plug-ins freed, when it is unloaded.
PlugInModules& Modules()
{
    static PlugInModules modules;
    return modules;
}
// The comma expression calls Modules() for its effect and then yields true.
[[maybe_unused]] const bool kLoadedAtStart = (Modules(), true);

}  // namespace

// Tries the system's own search first and then the folder of the running program. Null means that
// neither found the module. Each success adds a module reference that the caller must free.
HMODULE LoadPlugInByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (HMODULE module = LoadLibraryA(name))
        return module;
    char path[kMaxModulePath + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, kMaxModulePath);
    // A length equal to the buffer size means the path was cut off, so its folder is not used.
    char* cut = length > 0 && length < kMaxModulePath ? std::strrchr(path, '\\') : nullptr;
    if (cut == nullptr)
        return LoadLibraryA(name);
    // The + 1 keeps the backslash: D:\Player\app.exe with x.dll gives D:\Player\x.dll.
    const std::string besideProgram = std::string(path, static_cast<size_t>(cut - path) + 1) + name;
    return LoadLibraryA(besideProgram.c_str());
}

void LoadCardSourcePlugIn()
{
    Modules().LoadCard();
}

void UnloadCardSourcePlugIn()
{
    Modules().UnloadCard();
}

IContentPlugIn* CreateContentPlugIn(int32_t kind)
{
    const ContentPlugInFactory factory = Modules().FactoryFor(kind);
    if (factory == nullptr)
        return nullptr;
    IContentPlugIn* plugIn = nullptr;
    // The caller releases the object it gets, as OpenSource does after Open.
    if (factory(&plugIn) != 0)
        return nullptr;
    return plugIn;
}

}  // namespace zov
