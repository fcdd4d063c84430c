// The content plug-in of downloaded packages (content kind 3): every package file of the source folder, or
// one such file. Each descriptor's CRC is handed to its package's streams.
#include "plugins/importer/content_plugin.h"
#include "plugins/importer/crc16_genibus.h"
#include "platform/loader/loader.h"

namespace {

// Downloaded packages carry this extension.
constexpr const char* kPackageExtension = "aacx";

class CDrumlinPlugIn final : public importer::CContentPlugInBase {
public:
    CDrumlinPlugIn() : CContentPlugInBase(kPackageExtension) {}

    HRESULT CheckDescriptor(const char*, const uint8_t* descriptor, uint32_t size, int32_t, uint32_t, uint32_t,
                            uint16_t* value) override
    {
        if (value != nullptr)
            *value = importer::Crc16Genibus(descriptor, size);
        return S_OK;
    }
    HRESULT OnPageCreated(IMenuPage*) override { return S_OK; }
    HRESULT OnTrackCreated(ITrack* track) override { return track->SetPackagePath(packageText_.c_str()); }

private:
    std::string packageText_;  // what the core keeps as each track's package file; nothing sets it yet
};

}  // namespace

extern "C" __attribute__((visibility("hidden"))) HRESULT CDrumlinPlugIn_CoCreateInstance(IContentPlugIn** out)
{
    return ZovCreateInstance<CDrumlinPlugIn>(out);
}

namespace {

const PlatformExport kExports[] = {
    {1, nullptr, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CDrumlinPlugIn_CoCreateInstance))},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
