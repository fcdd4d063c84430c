// Content files are named in the system's path form ("folder\name"), so the tests read them through the
// layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace jobs_test {

inline std::vector<uint8_t> Bytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = win_fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

inline bool Exists(const std::string& path)
{
    FILE* file = win_fopen(path.c_str(), "rb");
    if (file != nullptr)
        std::fclose(file);
    return file != nullptr;
}

}  // namespace jobs_test
