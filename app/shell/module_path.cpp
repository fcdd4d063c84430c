/*
 * Finds the running program's file with GetModuleFileNameA and cuts paths at their last separator.
 * FolderPart and FilePart share one scan, so the two pieces joined together give the path back.
 * The functions built on ModulePath return an empty string when it fails, while LongPathOf falls
 * back to its input.
 */
#include "app/shell/module_path.h"

#include <vector>

#include "platform/files/files.h"
#include "platform/loader/loader.h"
#include "platform/text/codepage.h"

namespace shell {

namespace {

// The index just past the last separator, or 0.
size_t FileStart(const std::string& path)
{
    size_t start = 0;
    const char* begin = path.c_str();
    for (const char* p = begin; *p != '\0'; p = CharNextA(p))
        if (*p == '\\' || *p == '/')
            start = static_cast<size_t>(p - begin) + 1;
    return start;
}

}  // namespace

std::string FolderPart(const std::string& path)
{
    return path.substr(0, FileStart(path));
}

std::string FilePart(const std::string& path)
{
    return path.substr(FileStart(path));
}

std::string ModulePath()
{
    char buffer[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A length equal to the buffer size means the path was cut off, so it is dropped.
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string ModuleFolder()
{
    return FolderPart(ModulePath());
}

std::string ModuleName()
{
    const std::string file = FilePart(ModulePath());
    const size_t dot = file.rfind('.');
    // A dot at index 0 belongs to the name: ".abc" stays whole, while "a.b.exe" gives "a.b".
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string LongPathOf(const std::string& path)
{
    if (path.empty())
        return path;
    std::vector<char> buffer(260);
    DWORD length = GetLongPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // A buffer that is too small makes the call return the size it needs, hence one retry.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetLongPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (length == 0 || length >= buffer.size())
        return path;
    return std::string(buffer.data(), length);
}

}  // namespace shell
