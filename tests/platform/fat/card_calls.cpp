/*
 * Wraps Win32 file and volume calls for the tests, so that a check compares one error code instead
 * of handling handles. Each call opens its own handle, does one job and closes the handle before
 * it returns, so nothing stays open to block a later lock or open. The error is taken before
 * CloseHandle, which could replace the thread's last error.
 */
#include "card_calls.h"

#include <algorithm>

namespace fat_test {

namespace {
DWORD Fail() { return GetLastError(); }
}  // namespace

DWORD WriteCardFile(const std::string& path, const std::string& content, DWORD disposition) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    DWORD written = 0;
    const BOOL ok = WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : Fail();
    CloseHandle(h);
    return error;
}

DWORD AppendCardFile(const std::string& path, const std::string& content) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    // OPEN_EXISTING leaves the pointer at byte 0, so without this move the write would go over the
    // start of the file.
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    const BOOL ok = WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : Fail();
    CloseHandle(h);
    return error;
}

DWORD ReadCardFile(const std::string& path, std::string* content, DWORD chunk) {
    // A failed open leaves the content empty; a read that fails midway leaves the bytes read
    // before it.
    content->clear();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    std::string buffer(chunk, '\0');
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer.data(), chunk, &got, nullptr)) {
            error = Fail();
            break;
        }
        // A successful read of zero bytes is the end of the file. A smaller chunk makes more
        // ReadFile calls for the same content.
        if (got == 0) break;
        content->append(buffer.data(), got);
    }
    CloseHandle(h);
    return error;
}

std::vector<std::string> FindNames(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    // No match and a failed search both give an empty list; the error stays in GetLastError.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Directory order depends on which entries were free, so sorting lets tests compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

DWORD SendVolumeControl(char letter, DWORD code) {
    const std::string device = std::string("\\\\.\\") + letter + ":";
    HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, code, nullptr, 0, nullptr, 0, &returned, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : Fail();
    CloseHandle(h);
    return error;
}

}  // namespace fat_test
