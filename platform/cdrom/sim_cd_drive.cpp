/*
 * Emulates a SCSI CD drive on top of a raw image file. Execute logs a command block and dispatches
 * it while holding lock_; ReadToc, ModeSense, ModeSelect and ReadSectors rely on that lock and do
 * not take it. Play, Pause, Resume and Stop take the non-recursive lock themselves, so Execute
 * releases it before calling them. Audio play has no thread or timer: it is a list of timed
 * segments, brought up to date by SettleLocked when state, position or analogue output is asked
 * for. Open sets up the image and its layout, and neither changes afterwards.
 */
#include "platform/cdrom/sim_cd_drive.h"

#include "platform/cdrom/medium_notices.h"
#include "platform/kernel/clock.h"
#include "big_endian.h"
#include "cd_address.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cdrom {

namespace {

using scsi::Outcome;

constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpModeSelect6 = 0x15;
constexpr uint8_t kOpModeSense6 = 0x1A;
constexpr uint8_t kOpRead10 = 0x28;
constexpr uint8_t kOpReadToc = 0x43;
constexpr uint8_t kOpPlayAudioMsf = 0x47;
constexpr uint8_t kOpPauseResume = 0x4B;
constexpr uint8_t kOpStopPlayScan = 0x4E;
constexpr uint8_t kOpModeSelect10 = 0x55;
constexpr uint8_t kOpModeSense10 = 0x5A;
constexpr uint8_t kOpReadCdMsf = 0xB9;
constexpr uint8_t kOpSetCdSpeed = 0xBB;
constexpr uint8_t kOpReadCd = 0xBE;
constexpr uint8_t kOpVendorCdDaRead = 0xD8;

constexpr uint8_t kAscIllegalModeForTrack = 0x64;
constexpr uint8_t kAscParameterListLength = 0x1A;
constexpr uint8_t kAscInvalidFieldInParameters = 0x26;

// Text longer than width is cut, shorter text is filled with blanks, and no terminator is written,
// as INQUIRY fields need. dst must have room for width bytes.
void PutPadded(uint8_t* dst, const std::string& text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        dst[i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
}

// Fills three bytes only. Callers pass the sixth byte of a TOC descriptor, so the byte before it
// stays zero as the MSF form requires.
void PutMsf(uint8_t* dst, uint32_t lba)
{
    cd::Msf msf = cd::LbaToMsf(lba);
    dst[0] = msf.m;
    dst[1] = msf.s;
    dst[2] = msf.f;
}

// The smallest of three limits wins: what there is to say, what the command block allows and what
// the buffer holds. A 36-byte INQUIRY answer with an allocation of 5 gives 5 bytes, and this is
// not an error.
size_t CopyOut(const std::vector<uint8_t>& answer, size_t allocation, std::span<uint8_t> buffer)
{
    size_t n = std::min({answer.size(), allocation, buffer.size()});
    std::memcpy(buffer.data(), answer.data(), n);
    return n;
}

}  // namespace

// Parses the cue sheet twice, because the image name is inside the sheet while the layout can be
// checked only once the image size is known. On failure the reason goes to error, which may be
// null.
std::shared_ptr<SimCdDrive> SimCdDrive::Open(const SimCdSettings& settings, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::shared_ptr<SimCdDrive> {
        if (error)
            *error = why;
        return nullptr;
    };
    // The constructor is private, which rules out make_shared. From here the shared pointer owns
    // the drive, so an early return destroys it.
    std::shared_ptr<SimCdDrive> drive(new SimCdDrive);
    drive->SetSettings(settings);
    // Density and block length are taken from the settings only here; afterwards MODE SELECT is
    // what changes them.
    drive->density_ = settings.density;
    drive->blockLength_ = settings.blockLength;
    // Without a cue sheet fd_ stays -1, so even SetDiscPresent(true) cannot make this drive report
    // a disc.
    if (settings.cuePath.empty()) {
        drive->present_ = false;
        return drive;
    }
    std::ifstream cue(settings.cuePath);
    if (!cue)
        return fail("cannot read " + settings.cuePath);
    std::stringstream text;
    text << cue.rdbuf();
    // The image is named by the sheet, relative to the sheet's folder.
    std::string folder = settings.cuePath.substr(0, settings.cuePath.find_last_of('/') + 1);
    std::string imageName;
    // The probe layout is thrown away. Since the real size is still unknown, the first pass is
    // given the highest address that MSF can express.
    DiscLayout probe;
    std::string why;
    // First pass for the file name; the layout is checked against the image size afterwards.
    if (!ParseCueSheet(text.str(), cd::MsfToFrames(99, 59, 74) - cd::kMsfOffset, &probe, &imageName, &why))
        return fail(settings.cuePath + ": " + why);
    // A cue path without a slash leaves folder empty, so the image is then looked up in the
    // working directory.
    std::string imagePath = imageName.starts_with('/') ? imageName : folder + imageName;
    int fd = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("cannot open " + imagePath + ": " + std::strerror(errno));
    // The drive takes the descriptor before the remaining checks, so that its destructor closes it
    // when one of them fails.
    drive->fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size % cd::kSectorBytes != 0)
        return fail(imagePath + " is not a whole number of 2352-byte sectors");
    // The sector count is capped in 64 bits before it is narrowed, so a huge image cannot wrap
    // round to a small count.
    if (!ParseCueSheet(text.str(), uint32_t(std::min<uint64_t>(uint64_t(st.st_size) / cd::kSectorBytes, UINT32_MAX)),
                       &drive->layout_, nullptr, &why))
        return fail(settings.cuePath + ": " + why);
    if (!settings.cdTextPath.empty()) {
        std::ifstream packs(settings.cdTextPath, std::ios::binary);
        if (!packs)
            return fail("cannot read " + settings.cdTextPath);
        drive->cdText_.assign(std::istreambuf_iterator<char>(packs), {});
        // Drops an incomplete last pack and keeps at most 2048 packs: 100 bytes become 90. The cap
        // of 36864 bytes also keeps the 16-bit length in READ TOC from overflowing.
        drive->cdText_.resize(std::min<size_t>(drive->cdText_.size() / 18 * 18, 18 * 2048));
    }
    return drive;
}

SimCdDrive::~SimCdDrive()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Restarting the read counter makes failFirstReads count again from the next read. The fault
// tables are replaced whole, including entries already partly used up.
void SimCdDrive::SetSettings(const SimCdSettings& settings)
{
    std::lock_guard guard(lock_);
    settings_ = settings;
    readsSeen_ = 0;
}

size_t SimCdDrive::MaxTransferLength() const
{
    std::lock_guard guard(lock_);
    return settings_.maxTransfer;
}

uint32_t SimCdDrive::AnswerDelayMs() const
{
    std::lock_guard guard(lock_);
    return settings_.answerDelayMs;
}

bool SimCdDrive::HasDisc() const
{
    std::lock_guard guard(lock_);
    return present_ && fd_ >= 0;
}

// Notifies only when the visible state really changes, so taking the disc out twice gives one
// notice.
void SimCdDrive::SetDiscPresent(bool present)
{
    bool before = false;
    bool after = false;
    {
        std::lock_guard guard(lock_);
        before = present_ && fd_ >= 0;
        present_ = present;
        after = present_ && fd_ >= 0;
        if (!present) {
            // Settling comes first so that a play which already ran out keeps its own end time.
            // Only a segment still open is then cut at the present moment.
            SettleLocked(platform::clock::NowMs());
            if (!segments_.empty() && segments_.back().endMs == UINT64_MAX)
                segments_.back().endMs = platform::clock::NowMs();
            play_ = PlayState::Stopped;
        }
    }
    // The notice is sent after the lock is released; a listener that asked the drive for its state
    // under the lock would deadlock.
    if (before != after)
        NoteMediumChange(*this, after);
}

uint8_t SimCdDrive::Density() const
{
    std::lock_guard guard(lock_);
    return density_;
}

uint32_t SimCdDrive::BlockLength() const
{
    std::lock_guard guard(lock_);
    return blockLength_;
}

int SimCdDrive::ReadSpeed() const
{
    std::lock_guard guard(lock_);
    return speed_;
}

// Hands the log over and leaves an empty one, so each call returns only the commands since the
// previous call.
std::vector<std::vector<uint8_t>> SimCdDrive::TakeCommandLog()
{
    std::lock_guard guard(lock_);
    return std::exchange(log_, {});
}

MciLengthQuirks SimCdDrive::LengthQuirks() const
{
    std::lock_guard guard(lock_);
    return settings_.mciQuirks;
}

// Uses pread, which leaves the file offset alone, so concurrent readers do not disturb each other
// and no lock is needed. Succeeds only when the whole range was read.
bool SimCdDrive::ReadRaw(uint32_t lba, uint32_t count, uint8_t* out) const
{
    size_t want = size_t(count) * cd::kSectorBytes;
    // Widened before multiplying, since byte offsets pass 32 bits on large images. LBA 1000 lies
    // at byte 2352000.
    off_t at = off_t(lba) * cd::kSectorBytes;
    size_t done = 0;
    while (done < want) {
        ssize_t n = ::pread(fd_, out + done, want - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file, which fails like an error; without this the loop would
        // never finish.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Bypasses the injected faults and ignores whether the disc is taken out. Needs no lock, because
// fd_ and layout_ are fixed after Open. A bad range or failed read gives an empty vector.
std::vector<uint8_t> SimCdDrive::ReadImage(uint32_t lba, uint32_t count) const
{
    std::vector<uint8_t> out(size_t(count) * cd::kSectorBytes);
    if (fd_ < 0 || uint64_t(lba) + count > layout_.leadOut || !ReadRaw(lba, count, out.data()))
        out.clear();
    return out;
}

// Validates the block length per command before reading its fields, then checks for a disc where
// the command needs one. An empty block is refused before logging, as it has no opcode.
Outcome SimCdDrive::Execute(std::span<const uint8_t> cdb, scsi::Direction direction, std::span<uint8_t> buffer)
{
    if (cdb.empty())
        return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode);
    std::unique_lock guard(lock_);
    // Logged before any checking, so refused and unknown commands show up in the log too.
    log_.emplace_back(cdb.begin(), cdb.end());
    const uint8_t op = cdb[0];
    const bool disc = present_ && fd_ >= 0;
    auto needs = [&](size_t length) { return cdb.size() >= length; };
    auto noDisc = [] { return Outcome::Check(scsi::kSenseNotReady, scsi::kAscMediumNotPresent); };
    auto invalidCdb = [] { return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscInvalidFieldInCdb); };
    // With no data phase the buffer becomes empty, so answers copy zero bytes and reads deliver
    // zero sectors but still succeed.
    if (direction == scsi::Direction::None)
        buffer = {};

    switch (op) {
    case kOpTestUnitReady:
        return disc ? Outcome::Good() : noDisc();
    case kOpInquiry: {
        if (!needs(6))
            return invalidCdb();
        std::vector<uint8_t> answer(36, 0);
        answer[0] = settings_.peripheralType & 0x1F;
        answer[1] = 0x80;   // removable medium
        answer[2] = settings_.version;
        answer[3] = 0x02;
        // The additional length counts the bytes after this one: 36 - 5 = 31.
        answer[4] = 31;
        PutPadded(&answer[8], settings_.vendor, 8);
        PutPadded(&answer[16], settings_.product, 16);
        PutPadded(&answer[32], settings_.revision, 4);
        return Outcome::Good(CopyOut(answer, be::Load16(&cdb[3]), buffer));
    }
    case kOpReadToc:
        if (!needs(10))
            return invalidCdb();
        if (!disc)
            return noDisc();
        return ReadToc(cdb, buffer);
    case kOpModeSense6:
    case kOpModeSense10:
        return ModeSense(cdb, buffer);
    case kOpModeSelect6:
    case kOpModeSelect10:
        return ModeSelect(cdb, buffer);
    case kOpSetCdSpeed:
        if (!needs(4))
            return invalidCdb();
        speed_ = be::Load16(&cdb[2]);
        return Outcome::Good();
    case kOpRead10:
    case kOpReadCd:
    case kOpReadCdMsf:
    case kOpVendorCdDaRead: {
        // READ(10) has a 10-byte block; the other three read commands need 12 bytes.
        if (!needs(op == kOpRead10 ? 10 : 12))
            return invalidCdb();
        if (!disc)
            return noDisc();
        int64_t lba = 0;
        uint32_t count = 0;
        bool cooked = false;
        // The end address is exclusive: 00:02:00 to 00:02:10 is 10 sectors. Equal addresses give a
        // count of zero, which succeeds without data.
        if (op == kOpReadCdMsf) {
            int64_t start = cd::MsfToLba(cdb[3], cdb[4], cdb[5]);
            int64_t end = cd::MsfToLba(cdb[6], cdb[7], cdb[8]);
            if (end < start)
                return invalidCdb();
            lba = start;
            count = uint32_t(end - start);
        } else if (op == kOpReadCd) {
            // The signed cast turns 0xFFFFFFFF into -1, which ReadSectors refuses as out of range.
            lba = int32_t(be::Load32(&cdb[2]));
            count = uint32_t(be::Load(&cdb[6], 3));
            if ((cdb[9] & 0xF8) == 0)
                count = 0;   // no user data asked for
        } else if (op == kOpVendorCdDaRead) {
            lba = int32_t(be::Load32(&cdb[2]));
            count = be::Load32(&cdb[6]);
        } else {
            lba = int32_t(be::Load32(&cdb[2]));
            count = be::Load16(&cdb[7]);
            // READ(10) returns 2048-byte user data unless MODE SELECT has set 2352-byte blocks.
            // Block lengths 2336 and 2340 also give the 2048-byte form.
            cooked = blockLength_ != cd::kSectorBytes;
        }
        return ReadSectors(lba, count, buffer, cooked);
    }
    case kOpPlayAudioMsf: {
        if (!needs(9))
            return invalidCdb();
        if (!disc)
            return noDisc();
        int64_t from = cd::MsfToLba(cdb[3], cdb[4], cdb[5]);
        int64_t to = cd::MsfToLba(cdb[6], cdb[7], cdb[8]);
        // An end equal to the lead-out is allowed because it is exclusive. Negative addresses must
        // be caught before the casts to unsigned below.
        if (from < 0 || to < from || uint64_t(to) > layout_.leadOut)
            return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscLbaOutOfRange);
        // Play locks lock_ itself, and locking a std::mutex twice in one thread is undefined, so
        // the guard goes first.
        guard.unlock();
        Play(uint32_t(from), uint32_t(to));
        return Outcome::Good();
    }
    case kOpStopPlayScan:
        guard.unlock();
        Stop();
        return Outcome::Good();
    case kOpPauseResume:
        if (!needs(9))
            return invalidCdb();
        guard.unlock();
        // Bit 0 of byte 8 set means resume, clear means pause. A request that does not fit the
        // play state is reported as an invalid field.
        return (cdb[8] & 1) ? (Resume() ? Outcome::Good() : invalidCdb()) : (Pause() ? Outcome::Good() : invalidCdb());
    default:
        return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode);
    }
}

// Runs with lock_ held. General failures come first, then the range and track checks, then the
// faults tied to the start address, so a refused read does not use up an address fault.
Outcome SimCdDrive::ReadSectors(int64_t lba, uint32_t count, std::span<uint8_t> buffer, bool cookedData)
{
    // Counts refused and zero-length reads as well. With failFirstReads at 2, reads number 0 and 1
    // fail and number 2 goes on.
    const unsigned readNumber = readsSeen_++;
    if (readNumber < settings_.failFirstReads)
        return Outcome::Check(scsi::kSenseMediumError, scsi::kAscUnrecoveredReadError);
    // The sum is formed in 64 bits so that a large count cannot wrap past the check.
    if (lba < 0 || uint64_t(lba) + count > layout_.leadOut)
        return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscLbaOutOfRange);
    if (count == 0)
        return Outcome::Good();
    // The track holding the first sector decides for the whole read. Raw reads are allowed on
    // audio and data tracks; 2048-byte reads only on data.
    const TrackLayout* track = layout_.TrackAt(uint32_t(lba));
    const bool data = track && (track->control & kControlData);
    if (cookedData && !data)
        return Outcome::Check(scsi::kSenseIllegalRequest, kAscIllegalModeForTrack);

    // Faults match the start address exactly: a read of 100 to 109 does not trigger an entry at
    // 105. An entry is erased when its last use is spent.
    if (auto it = settings_.failAt.find(uint32_t(lba)); it != settings_.failAt.end() && it->second.times > 0) {
        if (--it->second.times == 0)
            settings_.failAt.erase(it);
        return Outcome::Check(scsi::kSenseMediumError, scsi::kAscUnrecoveredReadError);
    }
    int64_t from = lba;
    uint32_t deliver = count;
    if (auto it = settings_.shiftAt.find(uint32_t(lba)); it != settings_.shiftAt.end() && it->second.times > 0) {
        // The shifted range is kept on the disc. With a lead-out of 1000, a read of 10 at 990
        // shifted by 5 stays at 990. The upper bound cannot be negative, because the range check
        // has passed.
        from = std::clamp<int64_t>(lba + it->second.value, 0, int64_t(layout_.leadOut) - count);
        if (--it->second.times == 0)
            settings_.shiftAt.erase(it);
    }
    if (auto it = settings_.shortAt.find(uint32_t(lba)); it != settings_.shortAt.end() && it->second.times > 0) {
        // A negative value counts as zero. The read still reports success, just with fewer bytes:
        // 3 of 10 raw sectors give 7056.
        deliver = std::min<uint32_t>(count, uint32_t(std::max(it->second.value, 0)));
        if (--it->second.times == 0)
            settings_.shortAt.erase(it);
    }
    const uint32_t sectorOut = cookedData ? 2048 : cd::kSectorBytes;
    // Only whole sectors are delivered: a 10000-byte buffer takes 4 raw sectors, 9408 bytes. This
    // also bounds the temporary allocation below.
    deliver = uint32_t(std::min<uint64_t>(deliver, buffer.size() / sectorOut));
    std::vector<uint8_t> raw(size_t(deliver) * cd::kSectorBytes);
    if (deliver && !ReadRaw(uint32_t(from), deliver, raw.data()))
        return Outcome::Check(scsi::kSenseMediumError, scsi::kAscUnrecoveredReadError);
    if (!cookedData) {
        std::memcpy(buffer.data(), raw.data(), raw.size());
        return Outcome::Good(raw.size());
    }
    for (uint32_t i = 0; i < deliver; ++i)   // mode 1 user data follows the 16-byte header
        std::memcpy(buffer.data() + size_t(i) * 2048, raw.data() + size_t(i) * cd::kSectorBytes + 16, 2048);
    return Outcome::Good(size_t(deliver) * 2048);
}

// Builds the complete answer behind a 4-byte header, then cuts it to the allocation length. Runs
// with lock_ held and needs a layout with at least one track, since it uses front() and back().
Outcome SimCdDrive::ReadToc(std::span<const uint8_t> cdb, std::span<uint8_t> buffer)
{
    const uint8_t format = cdb[2] & 0x0F;
    const bool msf = cdb[1] & 0x02;
    const size_t allocation = be::Load16(&cdb[7]);
    std::vector<uint8_t> answer(4, 0);
    // The high half is ADR 1, the low half the track's control bits: control 4 gives 0x14.
    auto adrControl = [](uint8_t control) { return uint8_t(0x10 | (control & 0x0F)); };
    if (format == 0) {
        const int startTrack = cdb[6];
        auto put = [&](uint8_t control, uint8_t number, uint32_t lba) {
            uint8_t d[8] = {0, adrControl(control), number, 0, 0, 0, 0, 0};
            if (msf)
                PutMsf(&d[5], lba);
            else
                be::Store32(&d[4], lba);
            answer.insert(answer.end(), d, d + 8);
        };
        // Track 0 starts the list at the first track, and 0xAA asks for the lead-out alone. Other
        // numbers above the last track are refused.
        if (startTrack > layout_.tracks.back().number && startTrack != 0xAA)
            return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscInvalidFieldInCdb);
        for (const auto& t : layout_.tracks) {
            if (t.number >= startTrack && startTrack != 0xAA)
                put(t.control, uint8_t(t.number), t.start);
        }
        put(layout_.tracks.back().control, 0xAA, layout_.leadOut);
        answer[2] = uint8_t(layout_.tracks.front().number);
        answer[3] = uint8_t(layout_.tracks.back().number);
    } else if (format == 2) {
        // The full TOC lists, per session, points A0 (first track), A1 (last track) and A2
        // (lead-out), then the tracks. Its addresses are MSF whatever the MSF bit says.
        const int sessions = layout_.SessionCount();
        for (int s = 1; s <= sessions; ++s) {
            const TrackLayout* first = nullptr;
            const TrackLayout* last = nullptr;
            for (const auto& t : layout_.tracks) {
                if (t.session == s) {
                    if (!first)
                        first = &t;
                    last = &t;
                }
            }
            // A session number without tracks is skipped, as the entries below need a first and a
            // last track.
            if (!first)
                continue;
            auto put = [&](uint8_t control, uint8_t point, uint8_t pm, uint8_t ps, uint8_t pf) {
                uint8_t d[11] = {uint8_t(s), adrControl(control), 0, point, 0, 0, 0, 0, pm, ps, pf};
                answer.insert(answer.end(), d, d + 11);
            };
            put(first->control, 0xA0, uint8_t(first->number), (first->control & kControlData) ? 0x20 : 0, 0);
            put(last->control, 0xA1, uint8_t(last->number), 0, 0);
            cd::Msf out = cd::LbaToMsf(layout_.SessionLeadOut(s));
            put(last->control, 0xA2, out.m, out.s, out.f);
            for (const auto& t : layout_.tracks) {
                if (t.session != s)
                    continue;
                cd::Msf at = cd::LbaToMsf(t.start);
                put(t.control, uint8_t(t.number), at.m, at.s, at.f);
            }
        }
        answer[2] = 1;
        answer[3] = uint8_t(sessions);
    } else if (format == 5) {
        answer.insert(answer.end(), cdText_.begin(), cdText_.end());
    } else if (format == 1) {
        // Session information: the first track of the last session.
        const TrackLayout* lastFirst = nullptr;
        // Keeps a track only when its session differs from the one held, which relies on tracks
        // being grouped by session. Sessions 1, 1, 2, 2 end with the third track.
        for (const auto& t : layout_.tracks) {
            if (!lastFirst || t.session != lastFirst->session)
                lastFirst = &t;
        }
        uint8_t d[8] = {0, adrControl(lastFirst->control), uint8_t(lastFirst->number), 0, 0, 0, 0, 0};
        if (msf)
            PutMsf(&d[5], lastFirst->start);
        else
            be::Store32(&d[4], lastFirst->start);
        answer.insert(answer.end(), d, d + 8);
        answer[2] = 1;
        answer[3] = uint8_t(layout_.SessionCount());
    } else {
        return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscInvalidFieldInCdb);
    }
    // The length leaves out its own two bytes and describes the uncut answer, so a host can ask
    // for 4 bytes first and size its buffer from them. Two tracks in format 0 make 4 + 3 * 8 = 28
    // bytes, stored as 26.
    be::Store16(&answer[0], uint16_t(answer.size() - 2));
    return Outcome::Good(CopyOut(answer, allocation, buffer));
}

// Answers with a header, one 8-byte block descriptor and perhaps the caching page. No disc is
// needed, and an unknown page still succeeds with header and descriptor alone.
Outcome SimCdDrive::ModeSense(std::span<const uint8_t> cdb, std::span<uint8_t> buffer)
{
    const bool ten = cdb[0] == kOpModeSense10;
    if (cdb.size() < (ten ? 10u : 6u))
        return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscInvalidFieldInCdb);
    // The mask drops the page control bits, so current values are returned whichever kind was
    // asked for.
    const uint8_t page = cdb[2] & 0x3F;
    const size_t allocation = ten ? be::Load16(&cdb[7]) : cdb[4];
    const size_t header = ten ? 8 : 4;
    std::vector<uint8_t> answer(header + 8, 0);
    // Points into the vector, so it must not be used after the insert below, which may move the
    // storage.
    uint8_t* descriptor = &answer[header];
    descriptor[0] = density_;
    be::Store(&descriptor[5], blockLength_, 3);
    if (ten)
        be::Store16(&answer[6], 8);
    else
        answer[3] = 8;
    if (page == 0x08 || page == 0x3F) {
        // Caching page: nothing of it is used; its presence keeps the answer well-formed.
        const uint8_t caching[12] = {0x08, 10};
        answer.insert(answer.end(), caching, caching + 12);
    }
    // The length field is two bytes in the ten-byte form and one in the six-byte form, and does
    // not count itself. With the caching page that is 28 - 2 = 26 or 24 - 1 = 23.
    if (ten)
        be::Store16(&answer[0], uint16_t(answer.size() - 2));
    else
        answer[0] = uint8_t(answer.size() - 1);
    return Outcome::Good(CopyOut(answer, allocation, buffer));
}

// Takes density and block length from the block descriptor; mode pages after it are ignored.
// Nothing is stored until the checks have passed.
Outcome SimCdDrive::ModeSelect(std::span<const uint8_t> cdb, std::span<const uint8_t> data)
{
    const bool ten = cdb[0] == kOpModeSelect10;
    if (cdb.size() < (ten ? 10u : 6u))
        return Outcome::Check(scsi::kSenseIllegalRequest, scsi::kAscInvalidFieldInCdb);
    const size_t length = ten ? be::Load16(&cdb[7]) : cdb[4];
    const size_t header = ten ? 8 : 4;
    // The lower limit makes sure the header is there before its descriptor length is read.
    if (length > data.size() || length < header)
        return Outcome::Check(scsi::kSenseIllegalRequest, kAscParameterListLength);
    const size_t descriptorLength = ten ? be::Load16(&data[6]) : data[3];
    // A list without a descriptor is accepted and changes nothing.
    if (descriptorLength == 0)
        return Outcome::Good(length);
    if (descriptorLength != 8 || length < header + 8)
        return Outcome::Check(scsi::kSenseIllegalRequest, kAscInvalidFieldInParameters);
    const uint8_t* descriptor = &data[header];
    const uint32_t block = uint32_t(be::Load(&descriptor[5], 3));
    // Only these sector sizes are accepted; 512, for example, is refused and the former mode
    // stays.
    if (block != 2048 && block != 2336 && block != 2340 && block != cd::kSectorBytes)
        return Outcome::Check(scsi::kSenseIllegalRequest, kAscInvalidFieldInParameters);
    density_ = descriptor[0];
    blockLength_ = block;
    return Outcome::Good(length);
}

// Audio play on the layer's clock ------------------------------------------------------------------

void SimCdDrive::SettleLocked(uint64_t now)
{
    // Nothing fires when a play runs out, so the end is discovered here, later. While play_ is
    // Playing, the last segment is the open one.
    if (play_ != PlayState::Playing || segments_.empty())
        return;
    Segment& s = segments_.back();
    uint64_t reach = s.lba + (now - s.startMs) * cd::kFramesPerSecond / 1000;
    // The end time is rounded up to the first millisecond at which this test holds: 10 sectors at
    // 75 per second take 133.3 ms, so the segment ends after 134. It does not depend on how late
    // the call comes.
    if (reach >= s.endLba) {
        // Played to its end: the segment closed when the last sector was heard.
        s.endMs = s.startMs + (uint64_t(s.endLba - s.lba) * 1000 + cd::kFramesPerSecond - 1) / cd::kFramesPerSecond;
        position_ = s.endLba;
        play_ = PlayState::Stopped;
    }
}

// While playing, the position is computed from the elapsed time and position_ is stale; otherwise
// position_ holds where play stopped or paused. Needs lock_ held, and may change play_ by
// settling.
uint32_t SimCdDrive::PositionLocked(uint64_t now)
{
    SettleLocked(now);
    if (play_ == PlayState::Playing) {
        const Segment& s = segments_.back();
        return uint32_t(s.lba + (now - s.startMs) * cd::kFramesPerSecond / 1000);
    }
    return position_;
}

// Without a disc it returns false and leaves both outputs untouched.
bool SimCdDrive::ReadTracks(std::vector<AudioTrack>* tracks, uint32_t* leadOut)
{
    std::lock_guard guard(lock_);
    if (!present_ || fd_ < 0)
        return false;
    tracks->clear();
    for (size_t i = 0; i < layout_.tracks.size(); ++i) {
        const auto& t = layout_.tracks[i];
        tracks->push_back({t.number, t.start, layout_.TrackEnd(i), (t.control & kControlData) != 0});
    }
    *leadOut = layout_.leadOut;
    return true;
}

// A refused range leaves a running play undisturbed. An accepted one replaces it at once, without
// a gap between the two segments.
bool SimCdDrive::Play(uint32_t from, uint32_t to)
{
    std::lock_guard guard(lock_);
    if (!present_ || fd_ < 0 || from > to || to > layout_.leadOut)
        return false;
    uint64_t now = platform::clock::NowMs();
    // A play that has already run out is closed at its true end; only one still running is cut at
    // now.
    SettleLocked(now);
    if (play_ == PlayState::Playing)
        segments_.back().endMs = now;
    // An empty range opens no segment: it just moves the position and stops.
    if (from == to) {
        position_ = from;
        play_ = PlayState::Stopped;
        return true;
    }
    // At 257 entries the oldest 128 go and 129 remain. They are all closed by now, so no running
    // play is lost.
    if (segments_.size() > 256)   // the analogue output looks only at recent playing
        segments_.erase(segments_.begin(), segments_.begin() + 128);
    segments_.push_back({now, UINT64_MAX, from, to});
    playEnd_ = to;
    play_ = PlayState::Playing;
    return true;
}

// Pausing twice succeeds, but pausing when stopped fails. A play that ran out before the call
// counts as stopped, because reading the position settles it.
bool SimCdDrive::Pause()
{
    std::lock_guard guard(lock_);
    uint64_t now = platform::clock::NowMs();
    uint32_t at = PositionLocked(now);
    if (play_ != PlayState::Playing)
        return play_ == PlayState::Paused;
    segments_.back().endMs = now;
    position_ = at;
    play_ = PlayState::Paused;
    return true;
}

bool SimCdDrive::Resume()
{
    // Start and end are copied out under the lock, which is then released because Play takes it
    // again. Resuming opens a new segment, so the pause stays silent in the analogue output.
    uint32_t from, to;
    {
        std::lock_guard guard(lock_);
        if (play_ != PlayState::Paused)
            return false;
        from = position_;
        to = playEnd_;
    }
    return Play(from, to);
}

// Succeeds in any state and keeps the position reached. Resume fails afterwards, as it accepts
// only a paused drive.
bool SimCdDrive::Stop()
{
    std::lock_guard guard(lock_);
    uint64_t now = platform::clock::NowMs();
    uint32_t at = PositionLocked(now);
    if (play_ == PlayState::Playing)
        segments_.back().endMs = now;
    position_ = at;
    play_ = PlayState::Stopped;
    return true;
}

PlayState SimCdDrive::State()
{
    std::lock_guard guard(lock_);
    if (!present_ || fd_ < 0)
        return PlayState::NoDisc;
    // Without settling, a play that has run out would still be reported as playing.
    SettleLocked(platform::clock::NowMs());
    return play_;
}

uint32_t SimCdDrive::Position()
{
    std::lock_guard guard(lock_);
    return PositionLocked(platform::clock::NowMs());
}

// Starts from silence and copies in the part of each segment that overlaps the requested samples.
// One stereo sample is 4 bytes.
void SimCdDrive::RenderAnalogue(uint64_t first, size_t frames, int16_t* out)
{
    std::memset(out, 0, frames * 4);
    std::lock_guard guard(lock_);
    if (fd_ < 0)
        return;
    SettleLocked(platform::clock::NowMs());
    // Output sample n is heard at n * 10 / 441 ms; a segment starting at t ms starts at sample t * 441 / 10.
    for (const Segment& s : segments_) {
        uint64_t segFirst = s.startMs * 441 / 10;
        uint64_t segEnd = s.endMs == UINT64_MAX ? UINT64_MAX : s.endMs * 441 / 10;
        // Millisecond end times are coarser than samples, so the sector count limits the segment
        // as well. Ten sectors hold 5880 samples while 134 ms span 5909; the extra 29 would come
        // from beyond the requested end.
        uint64_t discEnd = segFirst + uint64_t(s.endLba - s.lba) * cd::kSamplesPerSector;
        segEnd = std::min(segEnd, discEnd);
        uint64_t from = std::max(first, segFirst);
        uint64_t to = std::min<uint64_t>(first + frames, segEnd);
        if (from >= to)
            continue;
        // Sectors are stored back to back without gaps, so a disc sample number times 4 is its
        // byte offset in the image.
        uint64_t discSample = uint64_t(s.lba) * cd::kSamplesPerSector + (from - segFirst);
        size_t count = size_t(to - from);
        ssize_t n = ::pread(fd_, out + (from - first) * 2, count * 4, off_t(discSample * 4));
        (void)n;   // a short image read leaves silence
    }
}

}  // namespace cdrom
