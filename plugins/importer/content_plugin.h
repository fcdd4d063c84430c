// What both content plug-ins share: the object base, the package importer they embed, its package-reading
// operations over a package file on disk, and the scan of a source path for package files.
#pragma once

#include <string>

#include "content_library.h"
#include "plugins/importer/model_factories.h"
#include "plugins/importer/package_file.h"
#include "plugins/importer/package_importer.h"

namespace importer {

// Binds the modules before the importer that is built from them.
struct ModulesHolder {
    BoundModules modules;
};

class CContentPlugInBase : private ModulesHolder, public CZovObject<IContentPlugIn>, public CPackageImporter {
public:
    // `extension` is the package files' extension without its dot.
    explicit CContentPlugInBase(std::string extension);
    // With the stream operations given here instead of the audio stream processor's.
    CContentPlugInBase(std::string extension, StreamFactories streams);
    ~CContentPlugInBase() override;

    HRESULT Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie) override;

    HRESULT OpenPackage(const char* path) override;
    HRESULT ClosePackage() override;
    HRESULT GetPackageSize(uint32_t* size) override;
    HRESULT ReadPackageHeader(void* buffer, uint32_t length) override;
    HRESULT ReadBlockHeader(void* buffer, uint32_t length, int32_t block) override;
    HRESULT GetAttributeSize(uint32_t* size, int32_t block) override;
    HRESULT ReadAttribute(uint32_t offset, void* buffer, uint32_t length, int32_t block) override;
    HRESULT GetDataSize(uint32_t* size, int32_t block) override;
    HRESULT ReadData(uint32_t offset, void* buffer, uint32_t length, int32_t block) override;

protected:
    // Imports the package files of a folder, or the one package file, that `path` names.
    void ImportSource(const std::string& path, int32_t param, int32_t cookie);
    // What a plug-in opened without a source path looks in: by default nothing.
    virtual void ImportUnnamedSource(int32_t, int32_t) {}

private:
    std::string extension_;
    PackageFile* package_ = nullptr;
};

}  // namespace importer
