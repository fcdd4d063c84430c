// The content plug-in of downloaded packages (content kind 3): every package file of the source folder, or
// one such file; opened without a source, the user's download folder. Each descriptor's CRC is handed to its
// package's streams.
#include "plugins/importer/content_plugin.h"
#include "plugins/importer/crc16_genibus.h"
#include "platform/loader/loader.h"
#include "platform/shell/known_folders.h"

namespace {

// Downloaded packages carry this extension.
constexpr const char* kPackageExtension = "aacx";

class CDrumlinPlugIn final : public importer::CContentPlugInBase {
public:
    CDrumlinPlugIn() : CContentPlugInBase(kPackageExtension) {}

    // The program opens the downloads with no path: packages are where the browser saved them.
    HRESULT Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie) override
    {
        if (path != nullptr && *path != '\0')
            return CContentPlugInBase::Open(path, library, param, cookie);
        return CContentPlugInBase::Open(platform::shell::DownloadFolder().c_str(), library, param, cookie);
    }

    HRESULT CheckDescriptor(const char*, const uint8_t* descriptor, uint32_t size, int32_t, uint32_t, uint32_t,
                            uint16_t* value) override
    {
        if (value != nullptr)
            *value = importer::Crc16Genibus(descriptor, size);
        return S_OK;
    }
    HRESULT OnPageCreated(IMenuPage*) override { return S_OK; }
    HRESULT OpenPackage(const char* path) override
    {
        packageText_ = path != nullptr ? path : "";
        return CContentPlugInBase::OpenPackage(path);
    }
    HRESULT OnTrackCreated(ITrack* track) override { return track->SetPackagePath(packageText_.c_str()); }

private:
    // What the core keeps as each track's package file: the path of the package being imported, by which
    // the library finds a download's tracks again (to add it once, or to delete it).
    std::string packageText_;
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
