/*
 * Finds package files by their extension and gives the importer access to the one being read. Open
 * brackets a run with BeginImport and FinishImport; between them ImportSource turns a folder or a
 * file path into ImportPackage calls. The Get and Read methods pass on to the PackageFile
 * functions with the shared handle package_, so they depend on an OpenPackage before them.
 */
#include "plugins/importer/content_plugin.h"

#include "core/util/text_utils.h"
#include "platform/win32.h"

namespace importer {

CContentPlugInBase::CContentPlugInBase(std::string extension)
    : CPackageImporter(modules.Model(), modules.Streams()), extension_(std::move(extension))
{
}

CContentPlugInBase::CContentPlugInBase(std::string extension, StreamFactories streams)
    : CPackageImporter(modules.Model(), std::move(streams)), extension_(std::move(extension))
{
}

CContentPlugInBase::~CContentPlugInBase()
{
    ClosePackage();
}

// A null and an empty path both mean the unnamed source. The answer is S_OK whatever the packages
// gave.
HRESULT CContentPlugInBase::Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie)
{
    BeginImport();
    SetHost(library);
    if (path != nullptr && *path != '\0')
        ImportSource(path, param, cookie);
    else
        ImportUnnamedSource(param, cookie);
    FinishImport();
    return S_OK;
}

void CContentPlugInBase::ImportSource(const std::string& given, int32_t param, int32_t cookie)
{
    std::string folder = given;
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '/';
    const DWORD attributes = GetFileAttributesA(given.c_str());
    // A path whose attributes can't be read is searched as a folder too; if the search finds
    // nothing, nothing is imported.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        WIN32_FIND_DATAA found{};
        const std::string pattern = folder + "*." + extension_;
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    ImportPackage((folder + found.cFileName).c_str(), param, cookie);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        return;
    }
    const size_t separator = given.find_last_of("\\/");
    const std::string suffix = "." + extension_;
    // A bare file name without a folder part is not imported.
    if (separator == std::string::npos)
        return;
    const std::string name = given.substr(separator + 1);
    // The length test keeps the pointer from starting before the name. For "song.aacx" the
    // comparison starts at 9 - 5 = 4, on ".aacx".
    if (name.size() >= suffix.size() &&
        zov::CompareNoCase(name.c_str() + name.size() - suffix.size(), suffix.c_str(), zov::kCompareWholeOfB) == 0)
        ImportPackage(given.c_str(), param, cookie);
}

HRESULT CContentPlugInBase::OpenPackage(const char* path)
{
    // Closes the previous package first, or its handle would be overwritten and lost.
    ClosePackage();
    return PackageFile_Open(path, &package_);
}

HRESULT CContentPlugInBase::ClosePackage()
{
    if (package_ == nullptr)
        return S_OK;
    const HRESULT result = PackageFile_Close(package_);
    // Cleared even when closing failed, so that a second call, such as the destructor's, does not
    // close the same handle again.
    package_ = nullptr;
    return result;
}

HRESULT CContentPlugInBase::GetPackageSize(uint32_t* size)
{
    return PackageFile_GetSize(package_, size);
}

HRESULT CContentPlugInBase::ReadPackageHeader(void* buffer, uint32_t length)
{
    return PackageFile_ReadHeader(package_, buffer, length);
}

HRESULT CContentPlugInBase::ReadBlockHeader(void* buffer, uint32_t length, int32_t block)
{
    return PackageFile_ReadBlockHeader(package_, 0, buffer, length, block);
}

HRESULT CContentPlugInBase::GetAttributeSize(uint32_t* size, int32_t block)
{
    return PackageFile_GetAttributeSize(package_, size, block);
}

HRESULT CContentPlugInBase::ReadAttribute(uint32_t offset, void* buffer, uint32_t length, int32_t block)
{
    return PackageFile_ReadAttribute(package_, offset, buffer, length, block);
}

HRESULT CContentPlugInBase::GetDataSize(uint32_t* size, int32_t block)
{
    return PackageFile_GetDataSize(package_, size, block);
}

HRESULT CContentPlugInBase::ReadData(uint32_t offset, void* buffer, uint32_t length, int32_t block)
{
    return PackageFile_ReadData(package_, offset, buffer, length, block);
}

}  // namespace importer
