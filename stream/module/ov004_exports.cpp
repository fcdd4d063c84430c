// The stream processor's export table, by ordinal only: the operation factories, the byte buffer, the
// module handle and the forwarding of the card device plug-in.
#include "card_device.h"
#include "platform/loader/loader.h"
#include "stream/module/device_plugin.h"
#include "stream/operations/callback_window.h"
#include "stream/operations/operation_factories.h"

namespace {

// Null until the attach notification stores the handle.
HINSTANCE g_module = nullptr;

// Gives the handle through out and returns out itself, not the handle; a null out comes back as
// null.
HINSTANCE* ASP_GetModuleHandle(HINSTANCE* out)
{
    if (out != nullptr)
        *out = g_module;
    return out;
}

HRESULT ASP_GetDeviceList(int count, int* devices) { return asp::GetDeviceList(count, devices); }
HRESULT ASP_GetDeviceCount(int* count) { return asp::GetDeviceCount(count); }
int ASP_OpenDeviceLayer(bool withoutInit) { return asp::OpenDeviceLayer(withoutInit); }
int ASP_CloseDeviceLayer(bool withoutFini) { return asp::CloseDeviceLayer(withoutFini); }
HRESULT ASP_IsDeviceLayerOpen(int* open) { return asp::IsDeviceLayerOpen(open); }
// This and the next three differ only in the selector, from which the forwarder makes the
// identifier it asks the plug-in for. The int result is passed on unchanged, so -6 reaches the
// caller when there is no plug-in.
int ASP_GetDeviceControlInterface(int device, void** out)
{
    return asp::GetControlInterface(device, kDeviceControlSelector, out);
}
int ASP_GetTransferControlInterface(int device, void** out)
{
    return asp::GetControlInterface(device, kTransferControlSelector, out);
}
int ASP_GetCatalogControlInterface(int device, void** out)
{
    return asp::GetControlInterface(device, kCatalogControlSelector, out);
}
int ASP_GetTrackExtrasControlInterface(int device, void** out)
{
    return asp::GetControlInterface(device, kTrackExtrasControlSelector, out);
}

// Answers TRUE for every reason, so a plug-in that fails to load does not keep this module from
// loading; the forwarders then give their fallbacks. Thread notifications change nothing.
BOOL StreamProcessorEntry(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        asp::LoadDevicePlugIn();
    } else if (reason == DLL_PROCESS_DETACH) {
        // The callback window goes first, while the plug-in is still mapped.
        asp::DestroyCallbackWindow();
        asp::UnloadDevicePlugIn();
    }
    return TRUE;
}

// Erases the signature so that functions of different types fit one table. Nothing checks it
// afterwards: a caller has to cast back to the exact type before calling.
template <class Function>
FARPROC Proc(Function* function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// The name column is null throughout, so the number is the only way to find an entry: renumbering
// a row breaks existing callers. The numbers have gaps, for example no 5 between 4 and 6, so a new
// row must not close them up by shifting others.
const PlatformExport kExports[] = {
    {1, nullptr, Proc(&CAspZovAacPlayer_CoCreateInstance)},
    {2, nullptr, Proc(&CAspAudioCDRipper_CoCreateInstance)},
    {3, nullptr, Proc(&CAspMp3Converter_CoCreateInstance)},
    {4, nullptr, Proc(&CAspAudioCDPlayer_CoCreateInstance)},
    {6, nullptr, Proc(&CAspByteBuffer_CoCreateInstance)},
    {7, nullptr, Proc(&CAspSdCardPlayer_CoCreateInstance)},
    {8, nullptr, Proc(&CAspMp3Importer_CoCreateInstance)},
    {9, nullptr, Proc(&CAspWaveConverter_CoCreateInstance)},
    {10, nullptr, Proc(&CAspZovMp3Player_CoCreateInstance)},
    {11, nullptr, Proc(&CAspPushPlayer_CoCreateInstance)},
    {30, nullptr, Proc(&ASP_GetModuleHandle)},
    {70, nullptr, Proc(&ASP_GetDeviceList)},
    {71, nullptr, Proc(&ASP_GetDeviceCount)},
    {72, nullptr, Proc(&ASP_OpenDeviceLayer)},
    {73, nullptr, Proc(&ASP_CloseDeviceLayer)},
    {74, nullptr, Proc(&ASP_IsDeviceLayerOpen)},
    {80, nullptr, Proc(&ASP_GetDeviceControlInterface)},
    {81, nullptr, Proc(&ASP_GetTransferControlInterface)},
    {82, nullptr, Proc(&ASP_GetCatalogControlInterface)},
    {83, nullptr, Proc(&ASP_GetTrackExtrasControlInterface)},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
ORVELLA_MODULE_ENTRY(StreamProcessorEntry);
