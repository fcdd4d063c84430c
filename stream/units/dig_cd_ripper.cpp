/*
 * Rips a range of CD audio sectors from an ASPI drive, block by block, into the output ring.
 * RunStream resets the rip's state and loops over OneRead, whose Step answer says whether to go
 * on, repeat the same address, start over or end. OneRead waits for ring room, reads into a
 * pre-filled buffer, counts what arrived, joins it to the previous read and writes it out. While
 * calibrating, blocks are only measured and not written; once the tuning settles, the rip starts
 * again from the first sector. The tuning is one static object that outlives a rip, while the
 * progress value is shared with a timer callback.
 */
#include "stream/units/dig_cd_ripper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "cd_address.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

namespace {

constexpr AspuWorkerDetails kDigRipperDetails = {478, 487, 534, 552, 566, 1320, 1857, 1861};
constexpr int kMaxRetries = 7;
constexpr DWORD kRequestWaitMs = 30000;
// The values of parameter 5005 are the SCSI opcodes in decimal: 190 is 0xBE, 185 is 0xB9, 216 is
// 0xD8 and 40 is 0x28.
constexpr int kReadCd = 190, kReadCdMsf = 185, kVendorRead = 216, kRead10 = 40;
constexpr const char* kSettingsKey = "Software\\Tavo\\OrvellaV2\\CDSettings";

// Sends a request with its own event and waits for it: true when it completed with status 1.
bool RunRequest(SRB_ExecSCSICmd& srb, HANDLE event)
{
    // The events are auto-reset, so a signal left over from an earlier request would end the wait
    // below at once. A wait that times out leaves the status at SS_PENDING, which counts as
    // failure.
    ResetEvent(event);
    DWORD status = SendASPI32Command(&srb);
    if (status == SS_PENDING && WaitForSingleObject(event, kRequestWaitMs) == WAIT_OBJECT_0)
        status = srb.SRB_Status;
    return status == SS_COMP;
}

}  // namespace

// One object serves the whole process, so what one rip or calibration changes is still there for
// the next. RunStream overwrites the jitter mode, speed and frames per read at its start, but
// leaves the calibration state alone.
RipTuning& CAspuDigCDRipper::Tuning()
{
    static RipTuning tuning;
    return tuning;
}

CAspuDigCDRipper::CAspuDigCDRipper() : CAspuWorkerUnit(kDigRipperDetails, 100000)
{
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CAspuDigCDRipper::~CAspuDigCDRipper()
{
    if (event_)
        CloseHandle(event_);
}

// Only stores the values; RunStream and the methods it calls read them later. Unknown ids are
// ignored and the answer is still 0.
int CAspuDigCDRipper::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        const int v = IntAt(values, i);
        switch (ids[i]) {
        case 5000: adapter_ = v; break;
        case 5001: target_ = v; break;
        case 5002: lun_ = v; break;
        case 5005: readCommand_ = v; break;
        case 5006: firstSector_ = v; break;
        case 5007: lastSector_ = v; break;
        case 5010: deemphasis_ = v; break;
        case 5011: framesParam_ = v; break;
        // The interval ends up in Sleep as a DWORD, where a negative number would become a pause
        // of weeks.
        case 5012: interval_ = std::max(v, 0); break;
        case 5013: progressPeriod_ = v > 0 ? v : 1000; break;
        case 5014: priority_ = v; break;
        case 5015: jitterParam_ = v; break;
        case 5016: speedParam_ = v; break;
        case 5017: autoParam_ = v; break;
        default: break;   // 5003, 5004, 5018-5023 carry nothing this unit uses
        }
    }
    return 0;
}

// Runs on the multimedia timer's thread while the rip goes on, which is why the progress is atomic
// and copied to a local before it is reported.
void CAspuDigCDRipper::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CAspuDigCDRipper*>(user);
    const int progress = self->progress_.load();
    self->ReportStatus(kAspuStatusProgress, &progress);
}

// Every command reads the whole range: READ CD MSF's end address is exclusive, so it ends one sector
// after the last one.
void CAspuDigCDRipper::InitReadAddress()
{
    // Both ends are included: sectors 100 to 199 give 200 - 101 + 1 = 100. A last sector before
    // the first gives 0, which RunStream takes as finished at once when it is not calibrating.
    total_ = std::max(lastSector_ - firstSector_ + 1, 0);
    address_ = uint32_t(std::max(firstSector_, 0));
    if (command_ == kReadCdMsf)
        address_ += cd::kMsfOffset;
    remaining_ = total_;
}

// One step is one sector in either address form, so the same addition serves LBA and MSF frame
// counts.
void CAspuDigCDRipper::AdvanceReadAddress(int frames) { address_ += uint32_t(frames); }

// Fills in the command block for command_, asking for the frames and the overlap in one transfer.
// Addresses are sent as three big-endian bytes, so LBA 75000 (0x0124F8) goes out as 01 24 F8. The
// LBA forms carry the sector count in a single byte, which keeps frames plus overlap at 255 or
// less.
void CAspuDigCDRipper::BuildReadCdb(SRB_ExecSCSICmd& srb, uint32_t address, int frames, int overlap) const
{
    std::memset(srb.CDBByte, 0, sizeof srb.CDBByte);
    uint8_t* c = srb.CDBByte;
    const int n = frames + overlap;
    srb.SRB_CDBLen = 12;
    switch (command_) {
    case kReadCd:
        c[0] = 0xBE;
        c[3] = uint8_t(address >> 16);
        c[4] = uint8_t(address >> 8);
        c[5] = uint8_t(address);
        c[8] = uint8_t(n);
        c[9] = 0x10;
        break;
    case kReadCdMsf: {
        // The overlap is read too, so that the jitter check has something to compare.
        const cd::Msf s = cd::FramesToMsf(address), e = cd::FramesToMsf(address + uint32_t(n));
        c[0] = 0xB9;
        c[3] = s.m, c[4] = s.s, c[5] = s.f;
        c[6] = e.m, c[7] = e.s, c[8] = e.f;
        c[9] = 0x10;
        break;
    }
    case kVendorRead:
        c[0] = 0xD8;
        c[3] = uint8_t(address >> 16);
        c[4] = uint8_t(address >> 8);
        c[5] = uint8_t(address);
        c[9] = uint8_t(n);
        break;
    case kRead10:
        c[0] = 0x28;
        c[3] = uint8_t(address >> 16);
        c[4] = uint8_t(address >> 8);
        c[5] = uint8_t(address);
        c[8] = uint8_t(n);
        srb.SRB_CDBLen = 10;
        break;
    default:
        srb.SRB_CDBLen = 0;   // no command block: the request is refused
        break;
    }
}

// Sets up the request with an empty command block, so BuildReadCdb has to run after it and before
// the request is sent.
void CAspuDigCDRipper::PrepareRequest(SRB_ExecSCSICmd& srb, uint8_t* buffer, uint32_t length, HANDLE event) const
{
    aspi::PrepareExecute(srb, adapter_, target_, lun_, SRB_EVENT_NOTIFY | SRB_DIR_IN, buffer, length, {}, event);
}

// Sends SET CD SPEED with a rate in kilobytes per second, 176 for each multiple: speed 8 gives
// 1408, sent as 05 80. Speed 0, and anything outside 0 to 8, becomes 0xFFFF, which asks for the
// drive's fastest rate.
bool CAspuDigCDRipper::SetCDSpeed(int speed)
{
    if (speed > 8 || speed < 0)
        speed = 0;
    const uint16_t rate = speed == 0 ? 0xFFFF : uint16_t(speed * 176);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SRB_ExecSCSICmd srb;
    const uint8_t cdb[12] = {0xBB, 0, uint8_t(rate >> 8), uint8_t(rate)};
    aspi::PrepareExecute(srb, adapter_, target_, lun_, SRB_EVENT_NOTIFY, nullptr, 0, cdb, event);
    const bool ok = RunRequest(srb, event);
    CloseHandle(event);
    return ok;
}

// Three reads ahead of the first real one. Answers 0 after shrinking the frames per read for a buffer
// that is too big (`*gaveUp` when it cannot shrink further), else 1.
int CAspuDigCDRipper::WarmUpReads(int n, int overlap, bool* gaveUp)
{
    RipTuning& t = Tuning();
    // The warm-up moves a copy, so the first real read still starts at address_.
    uint32_t address = address_;
    // Must be in the same unit as address_, which carries the MSF offset for READ CD MSF.
    const uint32_t lastStart = command_ == kReadCdMsf ? uint32_t(lastSector_) + cd::kMsfOffset : uint32_t(lastSector_);
    for (int k = 0; k < 3; ++k) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SRB_ExecSCSICmd srb;
        PrepareRequest(srb, readBuffer_.data(), uint32_t(readBuffer_.size()), event);
        BuildReadCdb(srb, address, n, overlap);
        DWORD status = SendASPI32Command(&srb);
        if (status == SS_PENDING) {
            if (WaitForSingleObject(event, kRequestWaitMs) != WAIT_OBJECT_0)
                WaitForSingleObject(event, kRequestWaitMs);
            status = srb.SRB_Status;
            if (status == SS_ERR) {
                // A command the drive rejects is replaced by READ CD for the remaining reads; the
                // pause gives the drive time to recover.
                command_ = kReadCd;
                Sleep(2000);
            }
        } else if (status == SS_BUFFER_TO_BIG) {
            CloseHandle(event);
            int& f = t.framesPerRead;
            // Large reads shrink by two frames and smaller ones by one: 27 becomes 25, then 24. At
            // 2 frames the search ends and the rip fails.
            if (f > 25) {
                f -= 2;
            } else if (f > 2) {
                f -= 1;
                retryCount_ = 0;
            } else {
                *gaveUp = true;
            }
            // Reallocates the read buffer, so a request prepared before this call must not be
            // sent. OneRead returns and prepares a new one.
            ResizeBuffers();
            return 0;
        } else if (status != SS_COMP) {
            command_ = kReadCd;
            Sleep(2000);
        }
        CloseHandle(event);
        Sleep(k == 0 ? 1000 : DWORD(interval_));
        // The warm-up stays inside the range, so that it never reads past the disc.
        address = std::min(address + uint32_t(n), lastStart);
    }
    return 1;
}

// Cancels a failed read and decides whether it may be tried again. On the first block a command
// other than READ CD is swapped for READ CD without using up a retry. Otherwise the retry is
// counted, with pauses growing from 200 ms to 800 ms, and after seven of them `*failed` is set.
int CAspuDigCDRipper::AbortAspiRequest(SRB_ExecSCSICmd& srb, bool firstRead, bool* failed)
{
    if (retryCount_ >= kMaxRetries) {
        retryCount_ = 0;
        *failed = true;
        return 0;
    }
    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_HaId = BYTE(adapter_);
    abort.SRB_ToAbort = &srb;
    SendASPI32Command(&abort);
    if (firstRead && command_ != kReadCd) {
        command_ = kReadCd;
        return 1;
    }
    ++retryCount_;
    Sleep(DWORD(retryCount_ + 1) * 100);
    return 1;
}

// Asks the drive for its name, overrides the tuning for two known models and stores the result in
// the registry. It also ends calibration, before the registry is opened, so a key that cannot be
// created does not keep the ripper calibrating.
void CAspuDigCDRipper::SaveCDDriveSettings()
{
    RipTuning& t = Tuning();
    uint8_t answer[56] = {};
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SRB_ExecSCSICmd srb;
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x20, 0};
    aspi::PrepareExecute(srb, adapter_, target_, lun_, SRB_EVENT_NOTIFY, answer, 55, inquiry, event);
    RunRequest(srb, event);
    CloseHandle(event);
    char name[25] = {};
    // Bytes 8 to 31 of the INQUIRY answer are the 8-byte vendor and the 16-byte product, padded
    // with spaces; the comparisons below therefore need the full 24 characters. Device type 0x1F
    // means no device, and the name stays empty.
    if ((answer[0] & 0x1F) != 0x1F)
        std::memcpy(name, answer + 8, 24);
    // A local copy: the adjusted interval goes to the registry only, and the current rip keeps its
    // own pause.
    int interval = interval_;
    if (std::strcmp(name, "TOSHIBA DVD-ROM SD-C2102") == 0) {
        t.speed = 6;
        interval = 30;
    } else if (std::strcmp(name, "GENERIC CRD-BP4         ") == 0) {
        interval = 30;
    }
    calibrating_ = false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, "DriveName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), 25);
    const std::pair<const char*, DWORD> values[] = {{"ReadFrame", DWORD(t.framesPerRead)},
                                                    {"JitterChk", DWORD(t.jitterMode)},
                                                    {"RecSpeed", DWORD(t.speed)},
                                                    {"RipAuto", 0},
                                                    {"Interval", DWORD(interval)}};
    for (const auto& [valueName, value] : values)
        RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// First-order recursive filter over interleaved 16-bit little-endian stereo, in place. Each
// channel's last input and unrounded output persist between calls, so block borders leave no step;
// data must start on a left sample, which whole sectors ensure. The coefficients give a gain of 1
// at 0 Hz. From a zero state, two inputs of 1000 give 460 and then 661, climbing towards 1000.
void CAspuDigCDRipper::ApplyDeemphasis(uint8_t* data, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const int channel = int(i / 2 % 2);
        const double x = double(int16_t(uint16_t(data[i] | data[i + 1] << 8)));
        const double y = 0.45995451989513153 * x - 0.08782333709141937 * x1_[channel] + 0.6278688171962878 * y1_[channel];
        y1_[channel] = y;
        x1_[channel] = x;
        // Clamped before the cast, because converting an out-of-range double to int16_t is
        // undefined.
        const double r = std::clamp(std::round(y), -32768.0, 32767.0);
        const uint16_t v = uint16_t(int16_t(r));
        data[i] = uint8_t(v);
        data[i + 1] = uint8_t(v >> 8);
    }
}

// Sizes both buffers for a full read plus overlap: (20 + 8) * 2352 = 65856 bytes by default. They
// must stay equal in size, since OneRead copies one over the other. Any partial read kept so far
// is dropped.
void CAspuDigCDRipper::ResizeBuffers()
{
    const RipTuning& t = Tuning();
    const size_t size = size_t(t.framesPerRead + t.overlapSize) * kCdSectorBytes;
    readBuffer_.assign(size, 0);
    partial_.assign(size, 0);
    partialArrived_ = 0;
}

// Handles one block at address_. The address and counters move only once the block is accepted, so
// Step::Repeat reads the same place again.
CAspuDigCDRipper::Step CAspuDigCDRipper::OneRead()
{
    RipTuning& t = Tuning();
    const int n0 = std::min(t.framesPerRead, remaining_);
    int n = n0;
    int overlap = overlapFrames_;
    if (t.jitterMode != 0)
        overlap = calibrating_ ? 5 : (n > 10 ? t.overlapSize : n);
    // The overlap may not pass the range's end or the buffer. With 24 sectors left and 20 frames
    // per read, an overlap of 8 is cut to 4; the last read of 4 then has none.
    overlap = std::min(overlap, remaining_ - n);
    overlap = std::min(overlap, int(readBuffer_.size() / kCdSectorBytes) - n);
    overlap = std::max(overlap, 0);
    overlapFrames_ = overlap;

    if (!WaitForOutputRoom(uint32_t(n) * kCdSectorBytes))
        return Step::Stop;
    std::fill(readBuffer_.begin(), readBuffer_.end(), kUnreadFill);
    SRB_ExecSCSICmd srb;
    PrepareRequest(srb, readBuffer_.data(), uint32_t(readBuffer_.size()), event_);
    BuildReadCdb(srb, address_, n, overlap);
    if (interval_ > 0)
        Sleep(DWORD(interval_));
    if (firstRead_) {
        if (speedParam_ >= 0 && t.speed <= 8)
            SetCDSpeed(t.speed);
        bool gaveUp = false;
        if (WarmUpReads(n, overlap, &gaveUp) == 0)
            return gaveUp ? Step::Fail : Step::Repeat;
        firstRead_ = false;
        std::fill(readBuffer_.begin(), readBuffer_.end(), kUnreadFill);
        // Built again because the warm-up may have switched command_ to READ CD.
        BuildReadCdb(srb, address_, n, overlap);
    }

    ResetEvent(event_);
    DWORD status = SendASPI32Command(&srb);
    bool abortNeeded = false;
    if (status == SS_PENDING) {
        // After the first block, a request that completes with an error is not aborted; the fill
        // pattern shows below which sectors it failed to deliver.
        if (WaitForSingleObject(event_, kRequestWaitMs) != WAIT_OBJECT_0)
            abortNeeded = true;
        else if (framesDone_ == 0 && srb.SRB_Status != SS_COMP)
            abortNeeded = true;
    } else if (status != SS_COMP) {
        abortNeeded = true;
    }
    if (abortNeeded) {
        bool failed = false;
        AbortAspiRequest(srb, framesDone_ == 0, &failed);
        return failed ? Step::Fail : Step::Repeat;
    }

    // Frames whose every byte is still the fill pattern never arrived.
    int arrived = 0;
    // Counts only up to the first gap: sectors that arrived behind a missing one are not used.
    while (arrived < n) {
        const uint8_t* s = readBuffer_.data() + size_t(arrived) * kCdSectorBytes;
        if (std::all_of(s, s + kCdSectorBytes, [](uint8_t b) { return b == kUnreadFill; }))
            break;
        ++arrived;
    }
    if (arrived == n) {
        JitterRead read{readBuffer_.data(), int(readBuffer_.size() / kCdSectorBytes), n, overlap, &arrived,
                        &jitterCount_, retryCount_};
        if (t.jitterMode == 1) {
            if (AlignJitterOverlap(align_, read) == 0) {
                // Keeps the unjoined read as a complete one, so that if the branch below gives up
                // on the block, its sectors are used instead of silence.
                partial_ = readBuffer_;
                partialArrived_ = n;
            }
        } else if (t.jitterMode == 2) {
            // May lower n. The size written and the address step below both follow the new value,
            // so the next read starts where the kept samples end.
            MatchJitterOverlap(match_, read, &n, calibrating_);
        }
    }
    if (arrived < n) {
        if (arrived > partialArrived_) {
            std::copy(readBuffer_.begin(), readBuffer_.end(), partial_.begin());
            partialArrived_ = arrived;
        }
        // Seven repeats, with pauses growing from 200 ms to 700 ms and a full second before the
        // last.
        if (retryCount_ < kMaxRetries) {
            ++retryCount_;
            Sleep(retryCount_ >= kMaxRetries ? 1000 : DWORD(retryCount_ + 1) * 100);
            return Step::Repeat;
        }
        retryCount_ = 0;
        if (t.jitterMode == 2)
            jitterCount_ += kJitterFailure;
        // Sectors still missing after the retries become silence and the rip goes on: a track with a
        // moment of silence serves the user better than no track. The best read so far is kept.
        readBuffer_ = partial_;
        // With n = 20 and 17 sectors in the best read, sectors 17 to 19 become zeros, and so does
        // the overlap behind them.
        std::fill(readBuffer_.begin() + std::ptrdiff_t(size_t(partialArrived_) * kCdSectorBytes), readBuffer_.end(), 0);
        if (!calibrating_ && partialArrived_ < n)
            OutputDebugStringA(("CD ripper: " + std::to_string(n - partialArrived_) + " unreadable sectors from " +
                                std::to_string(firstSector_ + framesDone_ + partialArrived_) +
                                " filled with silence\n")
                                   .c_str());
    }

    if (calibrating_) {
        // A pass goes on until ten reads are counted and another has come in, the jitter count
        // reaches kJitterFailure, or the range runs out.
        if (calibrationReads_ < 10 && jitterCount_ < kJitterFailure) {
            AdvanceReadAddress(n);
            remaining_ -= n;
            framesDone_ += n;
            ++calibrationReads_;
            if (remaining_ > 0)
                return Step::Next;
        }
        AdaptReadFrame(t, jitterCount_);
        ResizeBuffers();
        if (t.calibrationState == 0)
            SaveCDDriveSettings();
        return Step::Restart;
    }

    // Both belong to the block just accepted. A leftover partialArrived_ would let this block's
    // sectors stand in for missing ones of the next.
    partialArrived_ = 0;
    retryCount_ = 0;
    const size_t bytes = size_t(n) * kCdSectorBytes;
    if (deemphasis_ == 1)
        ApplyDeemphasis(readBuffer_.data(), bytes);
    bool written = false;
    for (int tries = 0; tries < 10 && !written; ++tries) {
        int put = 0;
        Output()->Write(uint32_t(bytes), &put, readBuffer_.data());
        written = put == int(bytes);
        if (!written)
            Sleep(100);
    }
    if (!written)
        return Step::Stall;
    AdvanceReadAddress(n);
    remaining_ -= n;
    framesDone_ += n;
    // Thousandths of the range: 4500 of 9000 sectors give 500. The 64-bit product cannot overflow
    // on long ranges.
    progress_.store(total_ ? int(int64_t(total_ - remaining_) * 1000 / total_) : 1000);
    return Step::Next;
}

void CAspuDigCDRipper::RunStream()
{
    RipTuning& t = Tuning();
    const unsigned timer = timeSetEvent(UINT(progressPeriod_), 200, &CAspuDigCDRipper::OnTimer,
                                        reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (!timer) {
        FailStream(1857, 250, 1844);
        return;
    }
    progress_.store(0);
    x1_[0] = x1_[1] = y1_[0] = y1_[1] = 0;
    // Set here and not in restart, so a fallback to READ CD survives the calibration's restarts.
    command_ = readCommand_;
    if (priority_ & 1)
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    t.configuredFrames = framesParam_ > 0 ? framesParam_ : t.defaultFrames;
    calibrating_ = autoParam_ == 1;
    if (calibrating_) {
        t.jitterMode = 1;
        t.speed = 0;
        t.framesPerRead = t.defaultFrames;
    } else {
        t.jitterMode = jitterParam_;
        t.speed = speedParam_;
        t.framesPerRead = t.configuredFrames;
    }
    // Brings the rip back to its first sector after a calibration pass. The tuning is left alone,
    // since the new pass has to run with what AdaptReadFrame just chose.
    auto restart = [&] {
        InitReadAddress();
        framesDone_ = 0;
        retryCount_ = 0;
        jitterCount_ = 0;
        calibrationReads_ = 0;
        align_ = {};
        match_ = {};
        firstRead_ = true;
        ResizeBuffers();
    };
    restart();

    Outcome outcome = Outcome::None;
    while (outcome == Outcome::None) {
        if (!Working()) {
            outcome = Outcome::Stopped;
            break;
        }
        // During calibration OneRead itself handles the end of the range, because it still has to
        // evaluate the pass.
        if (framesDone_ >= total_ && !calibrating_) {
            outcome = Outcome::Finished;
            break;
        }
        switch (OneRead()) {
        case Step::Next:
        case Step::Repeat: break;
        case Step::Restart: restart(); break;
        case Step::Fail: outcome = Outcome::ReadFailure; break;
        case Step::Stop: outcome = Outcome::Stopped; break;
        case Step::Stall: outcome = Outcome::Stalled; break;
        }
    }
    // Puts the drive back to its fastest rate however the loop ended.
    if (t.speed != 0)
        SetCDSpeed(0);
    if (timeKillEvent(timer) != TIMERR_NOERROR) {
        FailStream(1857, 240, 1849);
        return;
    }
    switch (outcome) {
    case Outcome::Finished: {
        MarkOutputEnd();
        progress_.store(1000);
        const int done = 1000;
        ReportStatus(kAspuStatusProgress, &done);
        int expected = kAspuRunning;
        // Only a unit still running becomes stopped; a state set meanwhile by other code is kept.
        state_.compare_exchange_strong(expected, kAspuStopped);
        break;
    }
    case Outcome::ReadFailure: FailStream(1857, 30, 1861); break;
    case Outcome::Stalled: FailStream(1857, 40, 1861); break;
    default: break;
    }
}
