// Fuzz target: a card image mounted by the FAT driver and walked (every folder listed, every file read),
// then changed (create, write, rename, delete), so that the boot sector, FAT and directory parsing and the
// allocation paths all meet damaged input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/fat_volume.h"
#include "platform/fat/sector_device.h"

namespace {

using platform::files::FileInfo;
using platform::files::FileObject;
using platform::files::OpenRequest;
using platform::files::Volume;

// The budget is one counter passed by pointer through the whole recursion, so it bounds the
// entries of the entire tree, while the depth stops folders that a damaged image makes contain
// themselves. Folders at depths 0 to 6 are listed.
void Walk(Volume& volume, const std::string& folder, int depth, int* budget) {
    std::vector<FileInfo> entries;
    if (depth > 6 || volume.List(folder, &entries) != ERROR_SUCCESS) return;
    for (const auto& entry : entries) {
        // The counter drops before the test, so a budget of 2000 lets 2000 entries through. Once
        // negative it stays negative, and the loops of the calling folders stop at their next
        // entry as well.
        if (--*budget < 0) return;
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        FileInfo info;
        volume.Stat(path, &info);
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Walk(volume, path, depth + 1, budget);
            continue;
        }
        std::shared_ptr<FileObject> file;
        bool created = false;
        OpenRequest request{GENERIC_READ, OPEN_EXISTING, 0, 0};
        if (volume.Open(path, request, &file, &created) != ERROR_SUCCESS) continue;
        uint8_t buffer[4096];
        DWORD got = 0;
        // At most 16 reads of 4096 bytes, 64 KiB a file, so a looping cluster chain cannot hold
        // the walk up.
        for (int i = 0; i < 16 && file->Read(buffer, sizeof buffer, &got) == ERROR_SUCCESS && got != 0; ++i) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t{4} << 20)) return 0;
    auto volume = platform::fat::MakeFatVolume(platform::fat::MakeMemorySectorDevice(std::vector<uint8_t>(data, data + size)));
    int budget = 2000;
    Walk(*volume, "", 0, &budget);

    platform::files::SpaceInfo space;
    platform::files::VolumeInfo info;
    volume->Space(&space);
    volume->Information(&info);

    std::shared_ptr<FileObject> file;
    bool created = false;
    OpenRequest request{GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, 0, 0};
    if (volume->Open("A fuzzed new file.txt", request, &file, &created) == ERROR_SUCCESS) {
        std::vector<uint8_t> bytes(5000, 0xA5);
        DWORD done = 0;
        file->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &done);
        uint64_t position = 0;
        file->Seek(100, FILE_BEGIN, &position);
        // The 5000 bytes just written are cut back to 100, so the file shrinks as well as grows.
        file->SetEnd();
        file.reset();
    }
    volume->CreateDirectory("NEWDIR");
    // Results are ignored from here on: a damaged image may refuse one step, and the next ones
    // must then cope with a missing file or folder.
    volume->Rename("A fuzzed new file.txt", "NEWDIR/moved.txt", false);
    volume->Delete("NEWDIR/moved.txt");
    volume->RemoveDirectory("NEWDIR");
    return 0;
}
