// The content plug-in of the system's own content files (content kind 0): every ".sdi" file of the media
// folder, or one such file.
#include "platform/loader/loader.h"
#include "plugins/importer/content_plugin.h"

namespace {

// Keeps this module loaded while any of its plug-in objects lives: the objects' code is in it.
class ModuleLock {
public:
    ModuleLock()
    {
        if (count_++ == 0)
            module_ = LoadLibraryA("ZovPlugIn.dll");
    }
    ~ModuleLock()
    {
        if (--count_ == 0 && module_ != nullptr) {
            HMODULE module = module_;
            module_ = nullptr;
            FreeLibrary(module);
        }
    }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

private:
    static inline int count_ = 0;
    static inline HMODULE module_ = nullptr;
};

class CZovPlugIn final : public importer::CContentPlugInBase {
public:
    CZovPlugIn() : CContentPlugInBase("sdi") {}

    HRESULT CheckDescriptor(const char*, const uint8_t*, uint32_t, int32_t, uint32_t, uint32_t, uint16_t*) override
    {
        return S_OK;
    }

private:
    ModuleLock lock_;
};

}  // namespace

extern "C" __attribute__((visibility("hidden"))) HRESULT CZovPlugIn_CoCreateInstance(IContentPlugIn** out)
{
    return ZovCreateInstance<CZovPlugIn>(out);
}

namespace {

const PlatformExport kExports[] = {
    {1, nullptr, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CZovPlugIn_CoCreateInstance))},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
