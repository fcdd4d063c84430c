// Checks of a harness's input paths, made before it makes anything of its own (a work folder, settings):
// false, with the reason in words on standard error, when the path is not what the harness needs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace benchsupport {

inline bool NeedFolder(const char* program, const std::string& path)
{
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    if (std::filesystem::is_directory(status))
        return true;
    std::fprintf(stderr, "%s: %s %s\n", program, path.c_str(),
                 std::filesystem::exists(status) ? "is no folder" : "does not exist");
    return false;
}

// A file with something in it.
inline bool NeedFile(const char* program, const std::string& path)
{
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    const char* reason = !std::filesystem::exists(status)        ? "does not exist"
                         : std::filesystem::is_directory(status) ? "is a folder, not a file"
                         : !std::filesystem::is_regular_file(status) ? "is no plain file"
                         : std::filesystem::file_size(path, failed) == 0 ? "is empty"
                                                                         : nullptr;
    if (reason == nullptr)
        return true;
    std::fprintf(stderr, "%s: %s %s\n", program, path.c_str(), reason);
    return false;
}

}  // namespace benchsupport
