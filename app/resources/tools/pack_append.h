// For the build tools that draw a resource: a copy of a resource pack with resources added.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "output_file.h"
#include "platform/resources/resource_pack.h"

namespace skin_tools {

// Copies a resource pack with further resources put after its own. The whole input is read into
// memory and parsed, its entries go into a fresh writer under their name or number, and the
// AddedResource items follow by number. The output is opened only after the input has been read,
// closed and parsed, so a bad input stops the run before the target is touched.
struct AddedResource {
    uint16_t type;
    uint32_t id;
    std::string data;
};

// Writes the pack of `in` to `out` with the resources added; 0 when written, 1 otherwise (said on stderr).
inline int AppendToPack(const char* in, const char* out, const std::vector<AddedResource>& added)
{
    struct stat status {};
    if (stat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::cerr << in << ": " << (S_ISDIR(status.st_mode) ? "is a folder, not a resource pack" : "cannot be read") << "\n";
        return 1;
    }
    std::string blob;
    if (std::FILE* source = std::fopen(in, "rb")) {
        char chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, source)) > 0;)
            blob.append(chunk, got);
        // fread returns 0 both at the end of the file and on an error; ferror tells the two apart
        // and has to be asked before the stream is closed.
        const bool failed = std::ferror(source) != 0;
        std::fclose(source);
        if (failed) {
            std::cerr << in << ": cannot be read\n";
            return 1;
        }
    } else {
        std::cerr << in << ": cannot be read\n";
        return 1;
    }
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
    OutputFile target;
    // Set beforehand because a short fwrite supplies no message of its own. Commit is reached only
    // when fwrite has taken all the bytes.
    std::string error = std::string("cannot write ") + out;
    const std::string& bytes = pack.Bytes();
    if (!target.Open(out, &error) || std::fwrite(bytes.data(), 1, bytes.size(), target.get()) != bytes.size() ||
        !target.Commit(&error)) {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace skin_tools
