// Takes a content file apart for the outside tools that judge it: its descriptor (the title's XML) and its
// audio block (ADTS frames) as files of their own, read with the package reader the library uses.
// Usage: content_parts <content file> <descriptor out> <audio out>; exit code 0 when both were written.
#include <cstdio>
#include <fstream>
#include <vector>

#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "platform/win32.h"

namespace {

bool WriteBlock(carf::FileSource& source, const carf::Block* block, const char* path)
{
    std::vector<uint8_t> data;
    if (block == nullptr || carf::ReadBlockData(source, *block, data) != carf::kCarfOk || data.empty())
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: content_parts <content file> <descriptor out> <audio out>\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "content_parts: cannot open %s\n", argv[1]);
        return 1;
    }
    carf::FileSource source(file);
    carf::Package package;
    const bool written = carf::ReadPackage(source, package) == carf::kCarfOk &&
                         WriteBlock(source, package.FindFirst(carf::BlockType::kDescriptor), argv[2]) &&
                         WriteBlock(source, package.FindAudio(), argv[3]);
    CloseHandle(file);
    if (!written)
        std::fprintf(stderr, "content_parts: %s holds no descriptor and audio\n", argv[1]);
    return written ? 0 : 1;
}
