/*
 * Keeps one process-wide handle to the card device plug-in and turns each forwarded call into a
 * look-up of a named export and a call through the pointer found. LoadDevicePlugIn has to run
 * before a forwarder can reach the plug-in; before that, and after UnloadDevicePlugIn, look-ups
 * give null and the forwarders return their fallbacks. Only the control interface entry is cached,
 * so it must be dropped together with the module.
 */
#include "stream/module/device_plugin.h"

#include <cstring>
#include <string>

#include "card_device.h"
#include "platform/loader/loader.h"
#include "platform/ole/ole.h"

namespace asp {
namespace {

constexpr const char* kPlugInFile = "Halyard.dll";
constexpr int kMissingInterface = -6;
constexpr DWORD kMaxModulePath = 260;

using GetControlInterfaceFn = int (*)(int device, const SCS_Identifier* id, void** table);
using FreeControlInterfaceFn = int (*)(void* table);

// The plug-in by its plain name, else beside the program.
HMODULE LoadPlugInFile()
{
    if (HMODULE module = LoadLibraryA(kPlugInFile))
        return module;
    char path[kMaxModulePath + 1] = {};
    // A null module asks for the program's own path. A path that does not fit is cut and reported
    // as the full 260, so only a smaller length counts as whole; the array's extra zeroed byte
    // ends the string either way.
    const DWORD length = GetModuleFileNameA(nullptr, path, kMaxModulePath);
    char* cut = length > 0 && length < kMaxModulePath ? std::strrchr(path, '\\') : nullptr;
    if (cut == nullptr)
        return LoadLibraryA(kPlugInFile);
    // The + 1 keeps the backslash: for C:\App\play.exe the cut is at index 6, so 7 characters stay
    // and the result is C:\App\Halyard.dll.
    const std::string besideProgram = std::string(path, static_cast<size_t>(cut - path) + 1) + kPlugInFile;
    return LoadLibraryA(besideProgram.c_str());
}

class DevicePlugIn {
public:
    DevicePlugIn() = default;
    ~DevicePlugIn() { Unload(); }
    DevicePlugIn(const DevicePlugIn&) = delete;
    DevicePlugIn& operator=(const DevicePlugIn&) = delete;

    void Load()
    {
        if (!tried_)
            module_ = LoadPlugInFile();
        tried_ = true;
    }
    // Can run repeatedly: with module_ null nothing is freed, which is what the destructor finds
    // after an explicit unload.
    void Unload()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
        module_ = nullptr;
        tried_ = false;
        // This pointer leads into the freed module, so keeping it would send a later call into
        // unmapped code.
        getControlInterface_ = nullptr;
        layerOpen = false;
    }

    // The cast is unchecked: Function must match the export's real signature exactly. Null means
    // either no module or no such export.
    template <class Function>
    Function Entry(const char* name) const
    {
        if (module_ == nullptr)
            return nullptr;
        return reinterpret_cast<Function>(GetProcAddress(module_, name));
    }

    // Looked up on first use and kept; a failed look-up is repeated at the next call.
    GetControlInterfaceFn GetControlInterface()
    {
        if (getControlInterface_ == nullptr)
            getControlInterface_ = Entry<GetControlInterfaceFn>("SCS_GetControlInterface");
        return getControlInterface_;
    }

    bool layerOpen = false;

private:
    HMODULE module_ = nullptr;
    bool tried_ = false;
    GetControlInterfaceFn getControlInterface_ = nullptr;
};

// Built at the first call, so no static construction order matters.
DevicePlugIn& PlugIn()
{
    static DevicePlugIn plugIn;
    return plugIn;
}

}  // namespace

void LoadDevicePlugIn()
{
    PlugIn().Load();
}

void UnloadDevicePlugIn()
{
    PlugIn().Unload();
}

HRESULT GetDeviceList(int count, int* devices)
{
    const auto entry = PlugIn().Entry<int (*)(uint32_t, uint32_t*)>("PD_GetDeviceList");
    return entry ? entry(static_cast<uint32_t>(count), reinterpret_cast<uint32_t*>(devices)) : E_FAIL;
}

HRESULT GetDeviceCount(int* count)
{
    const auto entry = PlugIn().Entry<int (*)(uint32_t*)>("PD_GetDeviceCount");
    return entry ? entry(reinterpret_cast<uint32_t*>(count)) : E_FAIL;
}

int OpenDeviceLayer(bool withoutInit)
{
    PlugIn().layerOpen = true;
    const auto entry = PlugIn().Entry<int (*)()>(withoutInit ? "PDLCM_OpenWithoutDDInit" : "PDLCM_Open");
    // A missing entry answers 0 here, where the device list calls answer E_FAIL.
    return entry ? entry() : 0;
}

int CloseDeviceLayer(bool withoutFini)
{
    const auto entry = PlugIn().Entry<int (*)()>(withoutFini ? "PDLCM_CloseWithoutDDFini" : "PDLCM_Close");
    return entry ? entry() : 0;
}

HRESULT IsDeviceLayerOpen(int* open)
{
    if (open != nullptr)
        *open = PlugIn().layerOpen ? 1 : 0;
    return S_OK;
}

int GetControlInterface(int device, uint8_t selector, void** out)
{
    const GetControlInterfaceFn entry = PlugIn().GetControlInterface();
    if (entry == nullptr)
        return kMissingInterface;
    // The identifier only points at these 16 bytes on the stack, so both are valid just for the
    // duration of the call below.
    uint8_t id[16];
    MakeControlInterfaceId(static_cast<ControlInterfaceSelector>(selector), id);
    const SCS_Identifier identifier{16, 16, id, 0};
    return entry(device, &identifier, out);
}

HRESULT SuspendDeviceMonitor()
{
    const auto entry = PlugIn().Entry<int (*)()>("PDLCM_SuspendThread");
    return entry ? entry() : E_NOTIMPL;
}

HRESULT ResumeDeviceMonitor()
{
    const auto entry = PlugIn().Entry<int (*)()>("PDLCM_ResumeThread");
    return entry ? entry() : E_NOTIMPL;
}

}  // namespace asp
