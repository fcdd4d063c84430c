/*
 * Provides read-only file mappings. CreateFileMappingA fixes the size and keeps the file object;
 * MapViewOfFile then maps the range with mmap when the file has a native descriptor, or else reads
 * it into a malloc block. Each view is recorded in a locked process-wide table by the address
 * given to the caller, which is how UnmapViewOfFile finds what to release and how.
 */
#include "platform/files/mapping.h"

#include <sys/mman.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::files {
namespace {

// Shares ownership of the file, so the mapping keeps working after the file handle is closed.
class MappingObject : public kernel::KernelObject {
public:
    MappingObject(std::shared_ptr<FileObject> file, uint64_t size) : file(std::move(file)), size(size) {}
    std::shared_ptr<FileObject> file;
    uint64_t size;
};

struct View {
    void* block;      // what to release: the mmap start or the malloc block
    size_t length;    // mmap length; 0 for a malloc block
};

struct Views {
    std::mutex lock;
    std::map<const void*, View> byBase;
};
// The table is never destroyed, so views can still be unmapped while static objects are torn down
// at exit.
Views& AllViews() {
    static Views* views = new Views;
    return *views;
}

}  // namespace
}  // namespace platform::files

using namespace platform::files;
using platform::FailWith;

HANDLE CreateFileMappingA(HANDLE handle, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR) {
    auto file = platform::kernel::LookupHandleAs<FileObject>(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, HANDLE{nullptr});
    // Only the low byte is compared, so section flags in higher bits are ignored.
    if ((protect & 0xFF) != PAGE_READONLY) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    uint64_t size = 0;
    const DWORD error = file->GetSize(&size);
    if (error != ERROR_SUCCESS) return FailWith(error, HANDLE{nullptr});
    // Zero asks for the whole file. For a file of 10000 bytes, 0 gives 10000, 4096 gives 4096 and
    // 20000 is refused.
    const uint64_t asked = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (asked > size) return FailWith(ERROR_ACCESS_DENIED, HANDLE{nullptr});  // a read-only mapping cannot grow
    if (asked != 0) size = asked;
    if (size == 0) return FailWith(ERROR_FILE_INVALID, HANDLE{nullptr});
    return platform::kernel::InsertHandle(std::make_shared<MappingObject>(std::move(file), size));
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    auto mapping = platform::kernel::LookupHandleAs<MappingObject>(handle);
    if (!mapping) return FailWith(ERROR_INVALID_HANDLE, LPVOID{nullptr});
    if ((access & FILE_MAP_WRITE) != 0) return FailWith(ERROR_ACCESS_DENIED, LPVOID{nullptr});
    const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    // The first test guarantees that the subtraction cannot wrap, and comparing against the
    // remainder avoids overflow in offset + bytes. It also makes `length` at least 1.
    if (offset >= mapping->size || bytes > mapping->size - offset) return FailWith(ERROR_INVALID_PARAMETER, LPVOID{nullptr});
    const size_t length = bytes != 0 ? bytes : static_cast<size_t>(mapping->size - offset);
    View view{};
    void* base = nullptr;
    const int fd = mapping->file->NativeDescriptor();
    const uint64_t page = 4096;
    if (fd >= 0) {
        // mmap needs a page-aligned offset, so the map starts earlier and the caller's address is
        // moved forward. Offset 5000 with length 100 gives start 4096, span 1004 and a base 904
        // bytes into the block.
        const uint64_t start = offset / page * page;
        const size_t span = length + static_cast<size_t>(offset - start);
        void* block = mmap(nullptr, span, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
        if (block == MAP_FAILED) return FailWith(ERROR_NOT_ENOUGH_MEMORY, LPVOID{nullptr});
        view = View{block, span};
        base = static_cast<char*>(block) + (offset - start);
    } else {
        void* block = std::malloc(length);
        if (block == nullptr) return FailWith(ERROR_NOT_ENOUGH_MEMORY, LPVOID{nullptr});
        DWORD error = mapping->file->Seek(static_cast<int64_t>(offset), FILE_BEGIN, nullptr);
        for (size_t done = 0; error == ERROR_SUCCESS && done < length;) {
            DWORD got = 0;
            // Read takes a 32-bit count, so large views are filled in pieces of at most 1 GiB.
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
            error = mapping->file->Read(static_cast<char*>(block) + done, chunk, &got);
            // A successful read of nothing means the file ended early; without this the loop would
            // never finish.
            if (error == ERROR_SUCCESS && got == 0) error = ERROR_HANDLE_EOF;
            done += got;
        }
        if (error != ERROR_SUCCESS) {
            std::free(block);
            return FailWith(error, LPVOID{nullptr});
        }
        // Length 0 marks a malloc block. A mapped span is never 0, so the two cannot be confused.
        view = View{block, 0};
        base = block;
    }
    std::lock_guard<std::mutex> guard(AllViews().lock);
    AllViews().byBase[base] = view;
    return base;
}

// Accepts only the exact address MapViewOfFile returned. The entry is removed under the lock, so
// of two calls for one view just one releases it and the other gets ERROR_INVALID_ADDRESS.
BOOL UnmapViewOfFile(LPCVOID base) {
    View view{};
    {
        std::lock_guard<std::mutex> guard(AllViews().lock);
        auto it = AllViews().byBase.find(base);
        if (it == AllViews().byBase.end()) return FailWith(ERROR_INVALID_ADDRESS, FALSE);
        view = it->second;
        AllViews().byBase.erase(it);
    }
    if (view.length != 0) {
        munmap(view.block, view.length);
    } else {
        std::free(view.block);
    }
    return TRUE;
}
