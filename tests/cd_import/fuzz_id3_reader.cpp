// The ID3 reader over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/cd/import_check/id3_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A writable copy, since fmemopen takes a non-const buffer.
    std::vector<uint8_t> bytes(data, data + size);
    FILE* file = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (file == nullptr)
        return 0;
    ConvertFileInfo info;
    cd_import::ReadTagsFromStream(file, &info);
    fclose(file);
    // ReadId3v1Tag gets no length, so a whole block must be present.
    if (size >= cd_import::kId3v1BlockSize)
        cd_import::ReadId3v1Tag(data, &info);
    // Walks the raw input as frames, with no valid tag header needed first.
    cd_import::ReadId3v2Frames(2, size, data, &info);
    cd_import::ReadId3v2Frames(3, size, data, &info);
    return 0;
}
