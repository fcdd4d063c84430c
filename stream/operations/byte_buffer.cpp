/*
 * Collects bytes in a growing vector and hands them out as a byte-counted BSTR. Each live buffer
 * holds one module lock, taken in the constructor and given back in the destructor. The free
 * function ReadFileRange is separate and works on no buffer.
 */
#include "stream/operations/byte_buffer.h"

#include "platform/win32.h"
#include "stream/module/module_lock.h"
#include "stream/operations/operation_factories.h"

namespace asp {

CAspByteBuffer::CAspByteBuffer()
{
    LockModule();
}

CAspByteBuffer::~CAspByteBuffer()
{
    UnlockModule();
}

HRESULT CAspByteBuffer::AppendBytes(int32_t, const char* data, int32_t length)
{
    // Length is tested before the pointer, so null data with length 0 succeeds and appends
    // nothing.
    if (length <= 0)
        return S_OK;
    if (data == nullptr)
        return E_POINTER;
    bytes_.insert(bytes_.end(), data, data + length);
    return S_OK;
}

HRESULT CAspByteBuffer::GetBytes(BSTR* out)
{
    // The BSTR is a copy that the caller frees with SysFreeString; its length is in bytes, so
    // embedded zeros survive.
    if (out == nullptr)
        return E_POINTER;
    *out = SysAllocStringByteLen(reinterpret_cast<const char*>(bytes_.data()), static_cast<UINT>(bytes_.size()));
    return S_OK;
}

HRESULT CAspByteBuffer::GetSize(uint32_t* out) const
{
    if (out == nullptr)
        return E_POINTER;
    *out = static_cast<uint32_t>(bytes_.size());
    return S_OK;
}

void ReadFileRange(const char* path, uint32_t offset, uint32_t length, void* destination)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    // The count is not handed on: after a short read the tail of the destination keeps its earlier
    // contents.
    DWORD read = 0;
    if (SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        ReadFile(file, destination, length, &read, nullptr);
    CloseHandle(file);
}

}  // namespace asp

extern "C" HRESULT CAspByteBuffer_CoCreateInstance(IAspByteBuffer** out)
{
    return ZovCreateInstance<asp::CAspByteBuffer>(out);
}
