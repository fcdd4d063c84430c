// card-transfer IMAGE PACKAGE: moves every track of the title package PACKAGE onto the FAT card image
// IMAGE (which must hold an SD_AUDIO folder or room for one) through the transfer transaction, as the
// library's card transfer job drives it. Prints the tracks written; exits 1 on any failure.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "card/plugin/device/card_connections.h"
#include "card/plugin/device/device_table.h"
#include "card/plugin/package/package_reader.h"
#include "card/plugin/transfer/transfer_interface.h"
#include "platform/drives/drives.h"
#include "platform/fat/card_drive.h"
#include "platform/files/files.h"
#include "platform/scsi/sim_card_reader.h"

using namespace cardplug;

namespace {

// Two lower-case digits a byte, zero-padded: the bytes 0a ff give "0aff", so n bytes make 2n
// characters.
std::string Hex(const uint8_t* bytes, size_t n)
{
    std::string s;
    // Room for two digits and the closing zero that snprintf writes.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        s += two;
    }
    return s;
}

// Hands back the exit code, so that main can report a step and leave in one statement.
int Failed(const char* step, uint32_t rc)
{
    std::fprintf(stderr, "card-transfer: %s answered %u\n", step, rc);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: card-transfer IMAGE PACKAGE\n");
        return 2;
    }
    scsi::SimCardReaderSettings settings;
    settings.imagePath = argv[1];
    auto reader = scsi::SimCardReader::Open(settings);
    if (!reader) {
        std::fprintf(stderr, "card-transfer: cannot open %s\n", argv[1]);
        return 1;
    }
    // Made absolute first, because a bare file name has an empty parent path and would leave no
    // folder to map. With /tmp/a/title.sdi, Q: stands for /tmp/a and the package becomes
    // Q:\title.sdi.
    const std::filesystem::path package = std::filesystem::absolute(argv[2]);
    platform::drives::MapDirectoryDrive('Q', package.parent_path().string());
    const std::string packagePath = "Q:\\" + package.filename().string();

    // The audio references of the title's tracks, read before the card is touched.
    std::vector<std::string> cels;
    CarfPackage* description = nullptr;
    if (const uint32_t rc = PKG_OpenDescriptionFile(packagePath.c_str(), &description); rc != kPkgOk) {
        std::fprintf(stderr, "card-transfer: %s cannot be read as a title package (%u)\n", argv[2], rc);
        return 1;
    }
    for (const PkgTrackRecord& t : description->tracks)
        cels.push_back(Hex(t.entry.packageId, kPkgIdSize) + "?" + Hex(t.entry.blockId, kPkgIdSize));
    // The references in cels are text of their own, so the description can go before they are
    // used.
    PKG_CloseDescription(description);
    if (cels.empty()) {
        std::fprintf(stderr, "card-transfer: %s holds no tracks\n", argv[2]);
        return 1;
    }

    constexpr char kCard = 'G';
    platform::fat::MapCardDrive(kCard, reader);
    // The result is not looked at, since the call also fails when the folder is already there.
    CreateDirectoryA("G:\\SD_AUDIO", nullptr);

    // The slots reach their cards through the card access library, which the device layer's open starts.
    if (const uint32_t rc = StartConnections(true))
        return Failed("starting the card access library", rc);
    int slot = -1;
    {
        TableLock lock;
        // Drives are numbered from A as 1, so 'G' - '@' gives 7. The lock is held for the
        // registration alone and is released before the transfer starts.
        slot = RegisterCard(kCard - '@', 1);
    }
    // Neither case comes with an error code, hence the 0 in the message.
    if (slot < 0 || Devices().slots[slot].damaged)
        return Failed("registering the card", 0);

    const TransferControlInterface& x = TransferControl();
    uint32_t id = 0;
    // One transaction spans all the tracks: the id it yields goes into every StartTransferProgress
    // below, and EndTransfer closes it after the last track.
    if (const uint32_t rc = x.BeginTransfer(0, 1, &id))
        return Failed("BeginTransfer", rc);
    // Holds a pointer into packagePath, which therefore has to stay unchanged until the loop is
    // done.
    const void* sources[1] = {packagePath.c_str()};
    const uintptr_t sizes[1] = {1};
    // Each track gets its own progress handle and runs through the whole sequence: open the
    // package, import the one entry its reference names, write it, finish. The first nonzero
    // answer ends the program.
    for (const std::string& cel : cels) {
        TransferProgressHandle* handle = nullptr;
        uint32_t r[7];
        if (const uint32_t rc = x.StartTransferProgress(id, nullptr, 0, &handle))
            return Failed("StartTransferProgress", rc);
        if (const uint32_t rc = x.OpenTransferPackage(&Devices().slots[slot].sdInfo->catalogue, 1, 0, nullptr, 0, 1,
                                                      1, 1, sizes, sources, 2))
            return Failed("OpenTransferPackage", rc);
        if (const uint32_t rc = x.ImportPackageEntriesFromFile(handle, uint32_t(cel.size()), cel.c_str(), nullptr))
            return Failed("ImportPackageEntriesFromFile", rc);
        // The seven results are taken because the call returns them; only the return code matters
        // here.
        if (const uint32_t rc = x.WriteTransferTrack(handle, 1, 1, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]))
            return Failed("WriteTransferTrack", rc);
        if (const uint32_t rc = x.FinishTransferTracks(handle))
            return Failed("FinishTransferTracks", rc);
    }
    if (const uint32_t rc = x.EndTransfer(0))
        return Failed("EndTransfer", rc);
    std::printf("%zu tracks written\n", cels.size());
    {
        // Taken down in reverse: the card leaves the device table, again under its lock, before
        // the library stops and the drive mappings go.
        TableLock lock;
        UnregisterCard(slot);
    }
    StopConnections(true);
    platform::drives::ClearDrives();
    return 0;
}
