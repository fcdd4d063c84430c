// A real CD drive's audio side over the Linux cdrom ioctls.
#include "platform/cdrom/cd_drives.h"

#include "cd_address.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cdrom {

namespace {

// Owns the descriptor and closes it. Each operation takes the lock itself, so a table of contents
// is read without another call of this object in between.
class HostCdDrive final : public AudioDrive {
public:
    explicit HostCdDrive(int fd) : fd_(fd) {}
    ~HostCdDrive() override { ::close(fd_); }

    // The drive's own status, without reading the table of contents (nor waiting for a spin-up).
    bool MediumPresent() override
    {
        std::lock_guard guard(lock_);
        // An open tray, a drive not ready and a failed ioctl all count as no disc.
        return ::ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK;
    }

    bool ReadTracks(std::vector<AudioTrack>* tracks, uint32_t* leadOut) override
    {
        std::lock_guard guard(lock_);
        cdrom_tochdr header{};
        if (::ioctl(fd_, CDROMREADTOCHDR, &header) != 0 || header.cdth_trk1 < header.cdth_trk0)
            return false;
        std::vector<std::pair<int, cdrom_tocentry>> entries;
        // Runs one step past the last track to fetch the lead-out: tracks 1 to 3 give four
        // entries.
        for (int t = header.cdth_trk0; t <= header.cdth_trk1 + 1; ++t) {
            cdrom_tocentry entry{};
            entry.cdte_track = uint8_t(t > header.cdth_trk1 ? CDROM_LEADOUT : t);
            entry.cdte_format = CDROM_LBA;
            if (::ioctl(fd_, CDROMREADTOCENTRY, &entry) != 0)
                return false;
            entries.emplace_back(t, entry);
        }
        // Reached only when every entry was read, so a failure leaves the caller's tracks as they
        // were.
        tracks->clear();
        // Each track ends where the next entry starts; for the last track that is the lead-out.
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            const auto& e = entries[i].second;
            tracks->push_back({entries[i].first, uint32_t(e.cdte_addr.lba), uint32_t(entries[i + 1].second.cdte_addr.lba),
                               (e.cdte_ctrl & CDROM_DATA_TRACK) != 0});
        }
        *leadOut = uint32_t(entries.back().second.cdte_addr.lba);
        return true;
    }

    bool Play(uint32_t from, uint32_t to) override
    {
        // Decided before locking, because Stop takes the same non-recursive mutex.
        if (to <= from)
            return Stop();
        // The ioctl takes the last address to play, while `to` is exclusive: Play(0, 75) ends with
        // sector 74.
        cd::Msf a = cd::LbaToMsf(from), b = cd::LbaToMsf(to - 1);
        cdrom_msf msf{a.m, a.s, a.f, b.m, b.s, b.f};
        std::lock_guard guard(lock_);
        return ::ioctl(fd_, CDROMPLAYMSF, &msf) == 0;
    }
    bool Pause() override
    {
        std::lock_guard guard(lock_);
        return ::ioctl(fd_, CDROMPAUSE) == 0;
    }
    bool Resume() override
    {
        std::lock_guard guard(lock_);
        return ::ioctl(fd_, CDROMRESUME) == 0;
    }
    bool Stop() override
    {
        std::lock_guard guard(lock_);
        return ::ioctl(fd_, CDROMSTOP) == 0;
    }
    PlayState State() override
    {
        cdrom_subchnl sub{};
        if (!SubChannel(&sub))
            return PlayState::NoDisc;
        switch (sub.cdsc_audiostatus) {
        case CDROM_AUDIO_PLAY:
            return PlayState::Playing;
        case CDROM_AUDIO_PAUSED:
            return PlayState::Paused;
        // Finished, failed and never started playback all count as stopped.
        default:
            return PlayState::Stopped;
        }
    }
    uint32_t Position() override
    {
        cdrom_subchnl sub{};
        return SubChannel(&sub) ? uint32_t(sub.cdsc_absaddr.lba) : 0;
    }

private:
    // Takes the lock, so callers must not hold it.
    bool SubChannel(cdrom_subchnl* sub)
    {
        std::lock_guard guard(lock_);
        // Set before the call, since it selects the address form that Position reads.
        sub->cdsc_format = CDROM_LBA;
        return ::ioctl(fd_, CDROMSUBCHNL, sub) == 0;
    }

    std::mutex lock_;
    int fd_;
};

}  // namespace

std::shared_ptr<AudioDrive> OpenHostCdDrive(const std::string& node)
{
    // O_NONBLOCK lets the open succeed with no disc in the drive, so an empty drive can still be
    // mapped.
    int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_shared<HostCdDrive>(fd);
}

}  // namespace cdrom
