#include "platform/files/devices.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Providers {
    std::mutex lock;
    std::vector<std::pair<int, DeviceProvider>> list;
    int next = 1;
};
Providers& All() {
    static Providers* providers = new Providers;
    return *providers;
}

}  // namespace

int RegisterDeviceProvider(DeviceProvider provider) {
    std::lock_guard<std::mutex> guard(All().lock);
    const int id = All().next++;
    All().list.emplace_back(id, std::move(provider));
    return id;
}

void UnregisterDeviceProvider(int id) {
    std::lock_guard<std::mutex> guard(All().lock);
    std::erase_if(All().list, [id](const auto& entry) { return entry.first == id; });
}

namespace files {

DWORD OpenDevice(const std::string& name, DWORD access, std::shared_ptr<FileObject>* device) {
    std::vector<std::pair<int, DeviceProvider>> providers;
    {
        std::lock_guard<std::mutex> guard(All().lock);
        providers = All().list;
    }
    for (auto& entry : providers) {
        const DWORD error = entry.second(name, access, device);
        if (error != ERROR_FILE_NOT_FOUND) return error;
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace files
}  // namespace platform

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     DWORD* returned, LPOVERLAPPED) {
    auto file = platform::kernel::LookupHandleAs<platform::files::FileObject>(device);
    if (!file) return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    DWORD count = 0;
    const DWORD error = file->IoControl(code, in, inSize, out, outSize, &count);
    if (returned != nullptr) *returned = count;
    if (error != ERROR_SUCCESS) return platform::FailWith(error, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
