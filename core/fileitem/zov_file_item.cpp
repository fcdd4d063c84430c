/*
 * Serves the texts and the bytes of an attached file. Init only stores its arguments; the data
 * calls go through Locate, which turns the file cel into a path, an offset and a size. GetDataSize
 * and ReadData each locate afresh and close their handles before returning, so the file or the
 * registry may change between the two calls. The event manager is kept without a reference and
 * must outlive the item.
 */
#include "core/fileitem/zov_file_item.h"

#include <algorithm>
#include <limits>

#include "core/base/factories.h"
#include "core/model/text_map.h"
#include "core/util/references.h"
#include "event_manager.h"
#include "package_registry.h"
#include "platform/files/files.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"

namespace zov {
namespace {

// Closes the handle when the read is done, whichever way it ends.
class ReadOnlyFile {
public:
    // Sharing is for reading only: the open fails while another handle has the file open for
    // writing, and no writer gets in until this one is closed.
    explicit ReadOnlyFile(const char* path)
        : handle_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_READONLY, nullptr))
    {
    }
    ~ReadOnlyFile()
    {
        if (IsOpen())
            CloseHandle(handle_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // CreateFileA reports failure with INVALID_HANDLE_VALUE, so a test for null alone would take a
    // failed open for a file.
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_;
};

IPackageRegistry* RegistryOf(IEventManager* eventManager)
{
    IPackageRegistry* registry = nullptr;
    if (eventManager == nullptr || FAILED(eventManager->GetPackageRegistry(&registry)))
        return nullptr;
    return registry;
}

}  // namespace

HRESULT CZovFileItem::Init(IEventManager* eventManager, const char* id, const char* name, const char* type,
                           const char* fileCel)
{
    eventManager_ = eventManager;
    id_ = TextOrEmpty(id);
    name_ = TextOrEmpty(name);
    type_ = TextOrEmpty(type);
    fileCel_ = TextOrEmpty(fileCel);
    return S_OK;
}

HRESULT CZovFileItem::GetId(BSTR* out)
{
    return TextToBstr(id_, out);
}

HRESULT CZovFileItem::GetName(BSTR* out)
{
    return TextToBstr(name_, out);
}

HRESULT CZovFileItem::GetFileCel(BSTR* out)
{
    return TextToBstr(fileCel_, out);
}

HRESULT CZovFileItem::GetType(BSTR* out)
{
    return TextToBstr(type_, out);
}

HRESULT CZovFileItem::GetEntryText(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    IPackageRegistry* registry = RegistryOf(eventManager_);
    if (registry == nullptr)
        return E_FAIL;
    ResolvedPackUrl resolved;
    // An unresolved file cel fails but still puts an empty text in out, whereas a missing registry
    // above leaves out untouched.
    if (!ResolvePackUrl(fileCel_, resolved, eventManager_)) {
        TextToBstr({}, out);
        return E_FAIL;
    }
    return registry->FindEntryText(resolved.packageId, kReferenceIdSize, resolved.blockId, kReferenceIdSize, out);
}

HRESULT CZovFileItem::Locate(Location& out) const
{
    ResolvedPackUrl resolved;
    if (ResolvePackUrl(fileCel_, resolved, eventManager_)) {
        // A pack reference whose block is not found ends here; it must not fall through and be
        // tried as a file path.
        if (!resolved.blockFound || resolved.path.empty())
            return E_FAIL;
        out = {resolved.path, resolved.offset, resolved.size};
        return S_OK;
    }
    ReadOnlyFile file(fileCel_.c_str());
    // The size is signed, so a negative one is refused before the cast below could turn it into a
    // huge unsigned number.
    LARGE_INTEGER size{};
    if (!file.IsOpen() || !GetFileSizeEx(file.Handle(), &size) || size.QuadPart < 0)
        return E_FAIL;
    out = {std::string(fileCel_.View()), 0, static_cast<uint64_t>(size.QuadPart)};
    return S_OK;
}

HRESULT CZovFileItem::GetDataSize(int32_t* size)
{
    if (size == nullptr)
        return E_POINTER;
    *size = 0;
    Location location;
    if (FAILED(Locate(location)))
        return E_FAIL;
    // The limit is 2147483647 bytes; one byte more fails, with the caller's size left at 0.
    if (location.size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return E_FAIL;  // not expressible in the answer
    *size = static_cast<int32_t>(location.size);
    return S_OK;
}

HRESULT CZovFileItem::ReadData(void* buffer, int32_t bytes)
{
    // Null is accepted only for a read of zero bytes. Such a read still locates and opens the
    // file, so a missing file fails even then.
    if (bytes < 0 || (buffer == nullptr && bytes > 0))
        return E_INVALIDARG;
    Location location;
    if (FAILED(Locate(location)))
        return E_FAIL;
    ReadOnlyFile file(location.path.c_str());
    if (!file.IsOpen())
        return E_FAIL;
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<int64_t>(location.offset);
    if (!SetFilePointerEx(file.Handle(), offset, nullptr, FILE_BEGIN))
        return E_FAIL;
    // The read may run past the block into the bytes that follow it in the package file; callers pass
    // the size GetDataSize gave.
    DWORD read = 0;
    if (!ReadFile(file.Handle(), buffer, static_cast<DWORD>(bytes), &read, nullptr))
        return E_FAIL;
    // ReadFile succeeds at the end of a file with fewer bytes than asked. With 100 asked and 60
    // left, the buffer holds 60 bytes and the answer is the end-of-file error.
    return read < static_cast<DWORD>(bytes) ? HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) : S_OK;
}

}  // namespace zov

HRESULT CZovFileItem_CoCreateInstance(IFileItem** out)
{
    return ZovCreateInstance<zov::CZovFileItem>(out);
}
