#include "platform/fat/card_drive.h"

#include <cctype>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/drives/drives.h"
#include "platform/files/devices.h"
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

// Card volumes made from settings lines, with their readers: the factory does not learn the letter, so a
// reader is attached to its letter when "\\.\X:" is first opened.
struct SettingsCards {
    std::mutex lock;
    std::vector<std::pair<std::weak_ptr<files::Volume>, std::shared_ptr<scsi::SimCardReader>>> cards;
};
SettingsCards& Cards() {
    static SettingsCards* cards = new SettingsCards;
    return *cards;
}

// "card <image path>": a reader with a card in it, switch off, on the image.
std::shared_ptr<files::Volume> CardKind(const std::string& argument) {
    if (argument.empty()) return nullptr;
    scsi::SimCardReaderSettings settings;
    settings.imagePath = argument;
    auto reader = scsi::SimCardReader::Open(settings);
    if (!reader) return nullptr;
    auto volume = MakeCardVolume(reader);
    std::lock_guard<std::mutex> guard(Cards().lock);
    auto& cards = Cards().cards;
    std::erase_if(cards, [](const auto& card) { return card.first.expired(); });
    cards.emplace_back(volume, std::move(reader));
    return volume;
}

// Claims "X:" only to attach the reader of a settings card, then lets the disk devices answer.
DWORD AttachOnFirstOpen(const std::string& name, DWORD access, std::shared_ptr<files::FileObject>* device) {
    if (name.size() != 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0]))) {
        return ERROR_FILE_NOT_FOUND;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (scsi::AttachedTarget(letter)) return ERROR_FILE_NOT_FOUND;
    const auto volume = drives::VolumeForDrive(letter);
    if (!volume) return ERROR_FILE_NOT_FOUND;
    std::shared_ptr<scsi::SimCardReader> reader;
    {
        std::lock_guard<std::mutex> guard(Cards().lock);
        for (const auto& [made, cardReader] : Cards().cards) {
            if (made.lock() == volume) reader = cardReader;
        }
    }
    if (!reader) return ERROR_FILE_NOT_FOUND;
    scsi::AttachDisk(letter, reader);
    return files::OpenDevice(name, access, device);
}

const bool kCardKindRegistered = [] {
    drives::RegisterVolumeKind("card", CardKind);
    RegisterDeviceProvider(AttachOnFirstOpen);
    return true;
}();

}  // namespace
}  // namespace platform::fat
