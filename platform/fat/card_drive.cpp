#include "platform/fat/card_drive.h"

#include "platform/drives/drives.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/sector_device.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/scsi/sim_card_reader.h"

namespace platform::fat {

std::shared_ptr<files::Volume> MakeCardVolume(std::shared_ptr<scsi::SimCardReader> reader) {
    return MakeFatVolume(MakeCardSectorDevice(std::move(reader)), DRIVE_REMOVABLE);
}

void MapCardDrive(char letter, std::shared_ptr<scsi::SimCardReader> reader) {
    scsi::AttachDisk(letter, reader);
    drives::MapDrive(letter, MakeCardVolume(std::move(reader)));
}

namespace {

// "card <image path>": a reader with a card in it, switch off, on the image.
std::shared_ptr<files::Volume> CardKind(const std::string& argument) {
    if (argument.empty()) return nullptr;
    scsi::SimCardReaderSettings settings;
    settings.imagePath = argument;
    auto reader = scsi::SimCardReader::Open(settings);
    return reader ? MakeCardVolume(std::move(reader)) : nullptr;
}

const bool kCardKindRegistered = [] {
    drives::RegisterVolumeKind("card", CardKind);
    return true;
}();

}  // namespace
}  // namespace platform::fat
