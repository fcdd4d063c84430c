// The content plug-in of downloaded packages (content kind 3): every package file of the source folder, or
// one such file; opened without a source, the user's download folder and the packages the library took in
// from elsewhere. Each descriptor's CRC is handed to its package's streams.
#include "plugins/drumlin/kept_packages.h"
#include "plugins/importer/content_plugin.h"
#include "plugins/importer/crc16_genibus.h"
#include "platform/drives/paths.h"
#include "platform/files/files.h"
#include "platform/loader/loader.h"
#include "platform/shell/known_folders.h"

namespace {

// Downloaded packages carry this extension.
constexpr const char* kPackageExtension = "aacx";

class CDrumlinPlugIn final : public importer::CContentPlugInBase {
public:
    CDrumlinPlugIn() : CContentPlugInBase(kPackageExtension) {}

    // The program opens the downloads with no path: packages are where the browser saved them, and where
    // the user saved those the library took in since. A kept package whose file is gone is forgotten.
    void ImportUnnamedSource(int32_t param, int32_t cookie) override
    {
        const std::string downloads = platform::shell::DownloadFolder();
        if (!downloads.empty())
            ImportSource(downloads, param, cookie);
        const std::string downloadFolder = FullFolder(downloads, false);
        for (const std::string& package : drumlin::KeptPackages()) {
            const DWORD attributes = GetFileAttributesA(package.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                drumlin::ForgetPackage(package);
            else if (downloadFolder.empty() || FullFolder(package, true) != downloadFolder)
                ImportSource(package, param, cookie);  // the download folder's own were listed above
        }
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
    // The full form of a folder, or of the folder of a file, without a separator at its end; empty when
    // the path has none.
    static std::string FullFolder(const std::string& path, bool ofFile)
    {
        char full[MAX_PATH] = {};
        LPSTR name = nullptr;
        const DWORD length = path.empty() ? 0 : GetFullPathNameA(path.c_str(), sizeof full, full, &name);
        if (length == 0 || length >= sizeof full)
            return {};
        std::string text(full, ofFile && name != nullptr ? static_cast<size_t>(name - full) : length);
        while (text.size() > 1 && platform::paths::EndsWithSeparator(text))
            text.pop_back();
        return text;
    }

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
