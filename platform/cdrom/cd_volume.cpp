// The volume of a CD drive letter: an audio disc shows its tracks as "TrackNN.cda" files; no disc
// answers "not ready".
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/cdrom/medium_notices.h"
#include "platform/drives/drives.h"
#include "platform/wave/wave_in.h"

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "platform/debug/debug.h"

namespace cdrom {

namespace {

// The simulated wave-in records the analogue output of the last simulated drive mapped.
void UseAsWaveInSource(const std::shared_ptr<SimCdDrive>& drive)
{
    std::weak_ptr<SimCdDrive> weak = drive;
    platform::wave::SetSimulatedWaveInSource([weak](uint64_t first, size_t frames, int16_t* out) {
        if (auto d = weak.lock())
            d->RenderAnalogue(first, frames, out);
        else
            std::fill(out, out + frames * 2, int16_t(0));
    });
}

class CdVolume final : public platform::files::Volume {
public:
    CdVolume(std::shared_ptr<AudioDrive> audio, std::shared_ptr<scsi::Target> target)
        : audio_(std::move(audio)), target_(std::move(target))
    {
    }
    ~CdVolume() override
    {
        if (target_)
            aspi::DetachSimulated(target_);
    }

    const std::shared_ptr<AudioDrive>& Audio() const { return audio_; }

    UINT DriveType() const override { return DRIVE_CDROM; }
    DWORD Open(const std::string& path, const platform::files::OpenRequest& request,
               std::shared_ptr<platform::files::FileObject>*, bool*) override
    {
        if (request.access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA))
            return ERROR_ACCESS_DENIED;
        platform::files::FileInfo info;
        DWORD rc = Stat(path, &info);
        return rc == ERROR_SUCCESS ? ERROR_ACCESS_DENIED : rc;
    }
    DWORD Stat(const std::string& path, platform::files::FileInfo* info) override
    {
        std::vector<platform::files::FileInfo> all;
        if (DWORD rc = List("", &all); rc != ERROR_SUCCESS)
            return rc;
        if (path.empty()) {
            *info = {};
            info->attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
            return ERROR_SUCCESS;
        }
        for (const auto& entry : all) {
            if (strcasecmp(entry.name.c_str(), path.c_str()) == 0) {
                *info = entry;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    }
    DWORD SetAttributes(const std::string&, DWORD) override { return ERROR_WRITE_PROTECT; }
    DWORD Delete(const std::string&) override { return ERROR_WRITE_PROTECT; }
    DWORD Rename(const std::string&, const std::string&, bool) override { return ERROR_WRITE_PROTECT; }
    DWORD CreateDirectory(const std::string&) override { return ERROR_WRITE_PROTECT; }
    DWORD RemoveDirectory(const std::string&) override { return ERROR_WRITE_PROTECT; }
    DWORD List(const std::string& directory, std::vector<platform::files::FileInfo>* entries) override
    {
        std::vector<AudioTrack> tracks;
        uint32_t leadOut = 0;
        if (!audio_->ReadTracks(&tracks, &leadOut))
            return ERROR_NOT_READY;
        if (!directory.empty())
            return ERROR_PATH_NOT_FOUND;
        entries->clear();
        for (const auto& t : tracks) {
            if (t.data)
                continue;
            platform::files::FileInfo info;
            char name[16];
            std::snprintf(name, sizeof name, "Track%02d.cda", t.number);
            info.name = name;
            info.attributes = FILE_ATTRIBUTE_READONLY;
            info.size = 44;
            entries->push_back(info);
        }
        return ERROR_SUCCESS;
    }
    DWORD Space(platform::files::SpaceInfo* space) override
    {
        std::vector<AudioTrack> tracks;
        uint32_t leadOut = 0;
        if (!audio_->ReadTracks(&tracks, &leadOut))
            return ERROR_NOT_READY;
        *space = {};
        space->bytesPerSector = 2048;
        space->sectorsPerCluster = 1;
        space->totalBytes = uint64_t(leadOut) * 2048;
        return ERROR_SUCCESS;
    }
    DWORD Information(platform::files::VolumeInfo* info) override
    {
        std::vector<AudioTrack> tracks;
        uint32_t leadOut = 0;
        if (!audio_->ReadTracks(&tracks, &leadOut))
            return ERROR_NOT_READY;
        *info = {};
        info->label = "Audio CD";
        info->fileSystem = "CDFS";
        info->serialNumber = leadOut;
        info->maxComponentLength = 110;
        return ERROR_SUCCESS;
    }

private:
    std::shared_ptr<AudioDrive> audio_;
    std::shared_ptr<scsi::Target> target_;
};

std::shared_ptr<platform::files::Volume> CdKind(const std::string& argument)
{
    if (argument.empty())
        return nullptr;
    if (argument.starts_with("/dev/")) {
        auto audio = OpenHostCdDrive(argument);
        if (!audio)
            return nullptr;
        PollUnreportedMedia();
        return std::make_shared<CdVolume>(std::move(audio), nullptr);
    }
    SimCdSettings settings;
    std::string error;
    std::shared_ptr<SimCdDrive> drive;
    if (LoadSimCdSettings(argument, &settings, &error))
        drive = SimCdDrive::Open(settings, &error);
    if (!drive) {
        OutputDebugStringA(("CD drive: " + error + "\n").c_str());
        return nullptr;
    }
    aspi::AttachSimulated(drive);
    UseAsWaveInSource(drive);
    return std::make_shared<CdVolume>(drive, drive);
}

const bool kCdKindRegistered = [] {
    platform::drives::RegisterVolumeKind("cd", CdKind);
    return true;
}();

}  // namespace

void MapCdDrive(char letter, std::shared_ptr<AudioDrive> audio, std::shared_ptr<scsi::Target> target)
{
    if (target)
        aspi::AttachSimulated(target);
    const bool polled = !audio->ReportsMediumChanges();
    platform::drives::MapDrive(letter, std::make_shared<CdVolume>(std::move(audio), std::move(target)));
    if (polled)
        PollUnreportedMedia();
}

std::shared_ptr<SimCdDrive> MapSimCdDrive(char letter, const SimCdSettings& settings, std::string* error)
{
    auto drive = SimCdDrive::Open(settings, error);
    if (drive) {
        MapCdDrive(letter, drive, drive);
        UseAsWaveInSource(drive);
    }
    return drive;
}

std::shared_ptr<AudioDrive> AudioDriveForLetter(char letter)
{
    auto volume = std::dynamic_pointer_cast<CdVolume>(platform::drives::VolumeForDrive(letter));
    return volume ? volume->Audio() : nullptr;
}

std::vector<char> CdDriveLetters()
{
    std::vector<char> letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (std::dynamic_pointer_cast<CdVolume>(platform::drives::VolumeForDrive(c)))
            letters.push_back(c);
    }
    return letters;
}

}  // namespace cdrom
