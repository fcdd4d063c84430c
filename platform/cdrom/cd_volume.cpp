// The volume of a CD drive letter: an audio disc shows its tracks as "TrackNN.cda" files; no disc
// answers "not ready".
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/cdrom/medium_notices.h"
#include "platform/drives/drives.h"
#include "platform/wave/wave_in.h"

#include <cctype>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <strings.h>
#include <utility>

#include "platform/debug/debug.h"

namespace cdrom {

namespace {

// The simulated wave-in records the analogue output of the last simulated drive mapped.
void UseAsWaveInSource(const std::shared_ptr<SimCdDrive>& drive)
{
    // The source holds only a weak reference, so recording never keeps an unmapped drive alive;
    // once the drive is gone the callback writes silence. A frame is two 16-bit samples, so 4
    // frames fill 8 values of `out`.
    std::weak_ptr<SimCdDrive> weak = drive;
    platform::wave::SetSimulatedWaveInSource([weak](uint64_t first, size_t frames, int16_t* out) {
        if (auto d = weak.lock())
            d->RenderAnalogue(first, frames, out);
        else
            std::fill(out, out + frames * 2, int16_t(0));
    });
}

// Guards g_deviceFolder, which SetHostDeviceFolder may replace while another thread reads it.
std::mutex g_deviceFolderLock;
std::string g_deviceFolder = "/dev";

// Returns a copy made under the lock, so callers never hold a reference into a string that is
// being replaced.
std::string DeviceFolder()
{
    std::lock_guard guard(g_deviceFolderLock);
    return g_deviceFolder;
}

// The node a path names, its links followed; the path itself when it names nothing.
std::string CanonicalNode(const std::string& path)
{
    // Resolving links gives one spelling per device: if /dev/cdrom links to /dev/sr0, both become
    // /dev/sr0 and HostNodeMapped finds them equal.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Keeps no copy of the disc's contents: List, Space and Information each read the tracks anew, so
// a changed disc shows at the next call. The volume also ends the ASPI attachment of its target,
// which whoever builds it must have made beforehand.
class CdVolume final : public platform::files::Volume {
public:
    CdVolume(std::shared_ptr<AudioDrive> audio, std::shared_ptr<scsi::Target> target, std::string hostNode = {})
        : audio_(std::move(audio)), target_(std::move(target)), hostNode_(std::move(hostNode))
    {
    }
    ~CdVolume() override
    {
        // Undoes the AttachSimulated call made in CdKind or MapCdDrive. Host drives carry no
        // target and skip this.
        if (target_)
            aspi::DetachSimulated(target_);
    }

    const std::shared_ptr<AudioDrive>& Audio() const { return audio_; }
    // The host device behind a real drive (links followed), empty for a simulated one.
    const std::string& HostNode() const { return hostNode_; }

    UINT DriveType() const override { return DRIVE_CDROM; }
    DWORD Open(const std::string& path, const platform::files::OpenRequest& request,
               std::shared_ptr<platform::files::FileObject>*, bool*) override
    {
        // Checked before the disc is read, so a write request is denied even when the drive is
        // empty.
        if (request.access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA))
            return ERROR_ACCESS_DENIED;
        platform::files::FileInfo info;
        DWORD rc = Stat(path, &info);
        // A name that exists is still refused, since tracks are listed but not opened; a missing
        // name or an empty drive keeps the error from Stat. The file object argument is left
        // untouched.
        return rc == ERROR_SUCCESS ? ERROR_ACCESS_DENIED : rc;
    }
    DWORD Stat(const std::string& path, platform::files::FileInfo* info) override
    {
        std::vector<platform::files::FileInfo> all;
        // Listing comes first even for the root, so an empty drive answers "not ready" there too.
        if (DWORD rc = List("", &all); rc != ERROR_SUCCESS)
            return rc;
        if (path.empty()) {
            *info = {};
            info->attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
            return ERROR_SUCCESS;
        }
        for (const auto& entry : all) {
            // Case is ignored, so "TRACK01.CDA" finds "Track01.cda".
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
        // The disc is checked before the directory name, so without a disc any path gives "not
        // ready" rather than "path not found".
        if (!audio_->ReadTracks(&tracks, &leadOut))
            return ERROR_NOT_READY;
        if (!directory.empty())
            return ERROR_PATH_NOT_FOUND;
        // Cleared only after both checks, so a failed call leaves the caller's list as it was.
        entries->clear();
        for (const auto& t : tracks) {
            // Skipped data tracks leave a hole in the numbering: with data on track 1 and audio on
            // track 2, only "Track02.cda" is listed. A disc of data tracks alone gives an empty
            // list and success.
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
        // Widened before multiplying, since a 32-bit product would wrap from 2,097,152 sectors on.
        // Audio sectors are counted at 2048 bytes as well.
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
        // Derived from the disc's length, so it stays the same across calls for one disc, and
        // discs with equal lead-outs share it.
        info->serialNumber = leadOut;
        info->maxComponentLength = 110;
        return ERROR_SUCCESS;
    }

private:
    std::shared_ptr<AudioDrive> audio_;
    std::shared_ptr<scsi::Target> target_;
    std::string hostNode_;
};

// `node` must already have passed through CanonicalNode, as the stored names have. Letters of
// other volume kinds fail the cast and are passed over; simulated drives have an empty name, which
// matches no node.
bool HostNodeMapped(const std::string& node)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        auto volume = std::dynamic_pointer_cast<CdVolume>(platform::drives::VolumeForDrive(c));
        if (volume && volume->HostNode() == node)
            return true;
    }
    return false;
}

// The optical drive nodes of a device folder ("sr" and a number), in number order.
std::vector<std::string> HostCdNodes(const std::string& deviceFolder)
{
    std::vector<std::pair<unsigned long, std::string>> found;
    if (DIR* folder = ::opendir(deviceFolder.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            // Needs at least one digit and allows at most ten: "sr0" passes, "sr" and "sr0a" do
            // not.
            if (name.size() < 3 || name.size() > 12 || name.compare(0, 2, "sr") != 0 ||
                !std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            found.emplace_back(std::strtoul(name.c_str() + 2, nullptr, 10), name);
        }
        ::closedir(folder);
    }
    // Sorting by the parsed number puts sr2 before sr10; sorting by name would reverse them.
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (const auto& [number, name] : found)
        nodes.push_back(deviceFolder + "/" + name);
    return nodes;
}

// Builds the volume for a "cd" line of the drive table. A path below the device folder is a host
// drive, anything else a settings file; null means no volume could be made.
std::shared_ptr<platform::files::Volume> CdKind(const std::string& argument)
{
    if (argument.empty())
        return nullptr;
    if (argument.starts_with(DeviceFolder() + "/")) {
        auto audio = OpenHostCdDrive(argument);
        if (!audio)
            return nullptr;
        // The drive is not mapped yet at this point. That works because the first poll comes a
        // second later.
        PollUnreportedMedia();
        return std::make_shared<CdVolume>(std::move(audio), nullptr, CanonicalNode(argument));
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
    // Attached before the volume exists, because the volume's destructor is what detaches it.
    aspi::AttachSimulated(drive);
    UseAsWaveInSource(drive);
    return std::make_shared<CdVolume>(drive, drive);
}

// The constant exists for its initializer, which registers the kind and the host drive finder
// during static initialization.
const bool kCdKindRegistered = [] {
    platform::drives::RegisterVolumeKind("cd", CdKind);
    platform::drives::RegisterHostDriveFinder([] { MapHostCdDrives(); });
    return true;
}();

}  // namespace

void MapCdDrive(char letter, std::shared_ptr<AudioDrive> audio, std::shared_ptr<scsi::Target> target)
{
    if (target)
        aspi::AttachSimulated(target);
    // Asked now because `audio` is moved into the volume on the next line and is null afterwards.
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

std::vector<char> MapHostCdDrives()
{
    std::vector<char> given;
    for (const std::string& node : HostCdNodes(DeviceFolder())) {
        const std::string canonical = CanonicalNode(node);
        if (HostNodeMapped(canonical))
            continue;
        const char letter = platform::drives::FirstFreeLetter('D');
        // With no letter left the remaining nodes are dropped, and the letters given so far are
        // still returned.
        if (letter == 0)
            break;
        // Opened before mapping, so a node that fails uses up no letter and the next node is
        // offered the same one.
        auto audio = OpenHostCdDrive(node);
        if (!audio) {
            OutputDebugStringA(("CD drive: " + node + " cannot be opened\n").c_str());
            continue;
        }
        // Mapped within the loop so that FirstFreeLetter moves on for the next node, and under the
        // canonical name so that a later run skips it.
        platform::drives::MapDrive(letter, std::make_shared<CdVolume>(std::move(audio), nullptr, canonical));
        PollUnreportedMedia();
        given.push_back(letter);
    }
    return given;
}

void test::SetHostDeviceFolder(const std::string& folder)
{
    std::lock_guard guard(g_deviceFolderLock);
    g_deviceFolder = folder;
}

std::shared_ptr<AudioDrive> AudioDriveForLetter(char letter)
{
    // An unmapped letter and a letter of another volume kind both end as null here. The returned
    // pointer shares ownership, so the drive outlives an unmapping while a caller holds it.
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
