/*
 * Serves one file at a time through a single handle, which is null while nothing is open. Each
 * read sets its position from the start of the file, so reads may come in any order. Close can be
 * repeated without harm, and both Open and the destructor rely on that.
 */
#include "core/pictures/plain_file_source.h"

#include "platform/files/files.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"

namespace zov::pictures {

CPlainFileSource::~CPlainFileSource()
{
    Close();
}

HRESULT CPlainFileSource::Open(const char* path)
{
    Close();
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_READONLY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An error code of 0 is replaced, since returning it would read as S_OK.
        return static_cast<HRESULT>(error != 0 ? error : ERROR_FILE_NOT_FOUND);
    }
    file_ = file;
    return S_OK;
}

HRESULT CPlainFileSource::ReadAt(int32_t offset, int32_t count, int32_t* read, void* buffer)
{
    if (read != nullptr)
        *read = 0;
    if (file_ == nullptr || offset < 0 || count < 0)
        return E_FAIL;
    if (SetFilePointer(file_, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return E_FAIL;
    DWORD got = 0;
    const BOOL ok = ReadFile(file_, buffer, static_cast<DWORD>(count), &got, nullptr);
    // Set even when the call fails: 300 bytes left of 512 asked for gives E_FAIL with 300 here,
    // and CImageFile::ReadRegion goes by this count alone.
    if (read != nullptr)
        *read = static_cast<int32_t>(got);
    return ok && got == static_cast<DWORD>(count) ? S_OK : E_FAIL;
}

HRESULT CPlainFileSource::Close()
{
    if (file_ != nullptr)
        CloseHandle(file_);
    file_ = nullptr;
    return S_OK;
}

HRESULT CPlainFileSource::GetSize(int32_t* size)
{
    if (size == nullptr)
        return E_POINTER;
    *size = 0;
    if (file_ == nullptr)
        return S_OK;
    DWORD high = 0;
    // The size is capped to fit int32_t: a file of 3 GB reports 0x7FFFFFFF.
    const DWORD low = GetFileSize(file_, &high);
    *size = high != 0 || low > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(low);
    return S_OK;
}

}  // namespace zov::pictures
