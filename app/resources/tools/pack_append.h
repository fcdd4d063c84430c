// For the build tools that draw a resource: a copy of a resource pack with resources added.
#pragma once

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources/resource_pack.h"

namespace skin_tools {

struct AddedResource {
    uint16_t type;
    uint32_t id;
    std::string data;
};

// Writes the pack of `in` to `out` with the resources added; 0 when written, 1 otherwise (said on stderr).
inline int AppendToPack(const char* in, const char* out, const std::vector<AddedResource>& added)
{
    std::ifstream source(in, std::ios::binary);
    const std::string blob((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    const auto entries = platform::resources::ParsePack(blob);
    if (!entries) {
        std::cerr << in << ": not a resource pack\n";
        return 1;
    }
    platform::resources::PackWriter pack;
    for (const auto& entry : *entries) {
        if (entry.named)
            pack.Add(entry.type, entry.name, entry.data);
        else
            pack.Add(entry.type, entry.id, entry.data);
    }
    for (const AddedResource& resource : added)
        pack.Add(resource.type, resource.id, resource.data);
    std::ofstream target(out, std::ios::binary);
    const std::string& bytes = pack.Bytes();
    target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!target) {
        std::cerr << out << ": cannot write\n";
        return 1;
    }
    return 0;
}

}  // namespace skin_tools
