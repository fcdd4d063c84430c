/*
 * Walks the MPEG data header by header on the worker thread and holds each frame back until the
 * four bytes after it pass as a header too. SetParam stores the stream's format, CheckMp3Header
 * measures a candidate against it, and RunStream turns the answer into a read forward or a seek
 * back. A periodic timer runs beside the loop and picks up the figure to report from the atomic
 * progress_. Failures once the timer exists leave through Fail, while reaching the end of the data
 * marks the output's end and reports 1000.
 */
#include "stream/units/mp3_file_reader.h"

#include <cstring>

#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/mpeg_frame.h"

namespace {
constexpr AspuWorkerDetails kMp3ReaderDetails = {162, 172, 192, 207, 219, 590, 1099, 274};
}

CAspuMp3FileReader::CAspuMp3FileReader() : CAspuWorkerUnit(kMp3ReaderDetails, 100000) {}

int CAspuMp3FileReader::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 14000: file_ = static_cast<FILE*>(values[i]); break;
        case 14001: dataSize_ = IntAt(values, i); break;
        case 14002: interval_ = IntAt(values, i); break;
        case 14003: version_ = IntAt(values, i); break;
        case 14004: layer_ = IntAt(values, i); break;
        case 14005: sampleRate_ = IntAt(values, i); break;
        case 14006: bitRate_ = IntAt(values, i); break;
        case 14007: variableFlag_ = static_cast<int*>(values[i]); break;
        default: break;
        }
    }
    return 0;
}

// Accepts a header only if it parses and its version, layer and sampling rate match the configured
// ones. A differing bit rate is merely reported through otherBitRate, which is written only on
// success.
int CAspuMp3FileReader::CheckMp3Header(const uint8_t header[4], bool* otherBitRate) const
{
    MpegFrameHeader f;
    if (!ParseMpegFrameHeader(header, &f) || f.version != version_ || f.layer != layer_)
        return -1;
    if (f.sampleRate != sampleRate_) {
        OutputDebugStringA(layer_ == 3 ? "SAMPRATE1 ERROR\n" : layer_ == 2 ? "SAMPRATE2 ERROR\n" : "SAMPRATE3 ERROR\n");
        return -1;
    }
    *otherBitRate = f.bitRateKbps * 1000 != bitRate_;
    // The caller has already consumed the header. At 128 kbit/s and 44100 Hz an unpadded MPEG-1
    // layer III frame is 417 bytes long, so the answer is 413.
    return f.frameLength - 4;
}

// Runs on the multimedia timer's thread, not the worker's; the unit arrives as the user value
// given to timeSetEvent.
void CAspuMp3FileReader::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CAspuMp3FileReader*>(user);
    const int progress = self->progress_.load();
    self->ReportStatus(kAspuStatusProgress, &progress);
}

// Error exit for RunStream while its timer runs: a periodic timer left alive would keep calling
// OnTimer with this unit's pointer.
void CAspuMp3FileReader::Fail(int detail, unsigned timer)
{
    FailStream(1099, 180, detail);
    if (timer)
        timeKillEvent(timer);
}

void CAspuMp3FileReader::RunStream()
{
    int64_t remaining = dataSize_ > 0 ? dataSize_ : 0;
    progress_.store(0);
    bool variable = false;
    const unsigned timer = timeSetEvent(static_cast<UINT>(interval_ > 0 ? interval_ : 1000), 100,
                                        &CAspuMp3FileReader::OnTimer, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (!timer) {
        FailStream(1099, 250, 293);
        return;
    }
    // Large enough for the 1733 bytes that the header parser admits at most.
    uint8_t frame[2004];  // the pending frame: header, then payload
    int pending = 0;      // its length, 0 when none
    auto storeFlag = [&] {
        if (variableFlag_)
            *variableFlag_ = variable ? 1 : 0;
    };
    bool finished = false;
    while (Working()) {
        platform::kernel::WaitPoint();
        if (!file_) {
            Fail(309, timer);
            return;
        }
        // Too little is left for another header, so the pending frame goes out without a successor
        // to confirm it, and up to three trailing bytes are dropped.
        if (remaining < 4) {
            if (pending)
                WriteOutput(frame, static_cast<uint32_t>(pending));
            storeFlag();
            finished = true;
            break;
        }
        uint8_t header[4];
        if (std::fread(header, 1, 4, file_) != 4) {
            Fail(309, timer);
            return;
        }
        remaining -= 4;
        bool other = false;
        const int payload = CheckMp3Header(header, &other);
        if (payload < 0) {
            // Resynchronise one byte further on; a pending frame whose successor is no frame was junk too.
            const long back = pending ? pending + 3 : 3;
            // The position is four bytes past the bad header's start. With a pending frame of 417
            // bytes that is 421 past the frame's start, and going back 420 lands on its second
            // byte; without one, going back 3 does the same for the bad header.
            if (std::fseek(file_, -back, SEEK_CUR) != 0) {
                OutputDebugStringA("MP3FileReader Seek Error\n");
                Fail(420, timer);
                return;
            }
            // Keeps remaining in step with the file position after the seek.
            remaining += back;
            pending = 0;
        } else {
            variable |= other;
            // The new header is valid, which confirms the frame held so far.
            if (pending && !WriteOutput(frame, static_cast<uint32_t>(pending)))
                break;
            std::memcpy(frame, header, 4);
            // The file ends inside this frame. It is padded with zeros to its full length so that
            // a whole frame goes out: with a payload of 413 and 100 bytes left, 313 zeros follow.
            if (remaining < payload) {
                const size_t got = std::fread(frame + 4, 1, static_cast<size_t>(remaining), file_);
                if (got != static_cast<size_t>(remaining)) {
                    Fail(356, timer);
                    return;
                }
                std::memset(frame + 4 + remaining, 0, static_cast<size_t>(payload - remaining));
                WriteOutput(frame, static_cast<uint32_t>(payload + 4));
                storeFlag();
                finished = true;
                break;
            }
            if (std::fread(frame + 4, 1, static_cast<size_t>(payload), file_) != static_cast<size_t>(payload)) {
                Fail(387, timer);
                return;
            }
            remaining -= payload;
            pending = payload + 4;
        }
        if (!Working())
            break;
        if (remaining == 0) {
            if (pending)
                WriteOutput(frame, static_cast<uint32_t>(pending));
            storeFlag();
            finished = true;
            break;
        }
        const int unit = dataSize_ / 1000;  // 0 below 1000 bytes: the progress stays 0 until the end
        // With 5000000 data bytes a unit is 5000, so 1250000 bytes consumed give 250.
        if (unit > 0)
            progress_.store(static_cast<int>((dataSize_ - remaining) / unit));
    }
    // Skipped when the loop was left by a stop or a failed write: the output is then not marked as
    // ended here and no completion is reported.
    if (finished) {
        MarkOutputEnd();
        progress_.store(1000);
        const int done = 1000;
        ReportStatus(kAspuStatusProgress, &done);
        FinishStream();
    }
    if (timeKillEvent(timer) != TIMERR_NOERROR)
        FailStream(1099, 240, 468);
}
