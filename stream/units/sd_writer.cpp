/*
 * Copies ADTS frames from the input ring into the caller's files and notes the size of each group.
 * RunStream frames the work with a periodic timer and the final reports, while WriteFiles does the
 * reading and writing and tells by its Outcome how it ended. The frame buffer made in
 * OpenResources must exist while the stream runs, and PrepareStart turns down settings the loops
 * could not work with. progress_ is atomic because the timer callback reads it while the writing
 * goes on.
 */
#include "stream/units/sd_writer.h"

#include <new>

#include "platform/timers/timers.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/adts_frame_reader.h"

namespace {
constexpr AspuWorkerDetails kSdWriterDetails = {125, 134, 155, 170, 184, 555, 259, 261};
constexpr UINT kProgressMs = 100;
}  // namespace

CAspuSdWriter::CAspuSdWriter() : CAspuWorkerUnit(kSdWriterDetails, 100000) {}

int CAspuSdWriter::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    // Only the file count is cleared; the other values last from call to call. A call that brings
    // just 22007 therefore leaves no files, and PrepareStart refuses.
    fileCount_ = 0;
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 22000: files_ = static_cast<FILE**>(values[i]); break;
        case 22002: fileCount_ = static_cast<uint16_t>(IntAt(values, i)); break;
        case 22003: framesPerGroup_ = IntAt(values, i); break;
        case 22004: groupsPerFile_ = IntAt(values, i); break;
        case 22005: groupSizes_ = static_cast<uint16_t*>(values[i]); break;
        case 22006: frameCount_ = static_cast<int*>(values[i]); break;
        case 22007: expectedBytes_ = IntAt(values, i); break;
        default: break;
        }
    }
    return 0;
}

int CAspuSdWriter::OpenResources()
{
    frame_.reset(new (std::nothrow) uint8_t[kFrameBytes]);
    if (!frame_) {
        ReportError(190, 197);
        return -1;
    }
    return 0;
}

void CAspuSdWriter::CloseResources() { frame_.reset(); }

int CAspuSdWriter::PrepareStart()
{
    // Without files, groups or frames a pass would write nothing and never read its input.
    if (!files_ || fileCount_ == 0 || framesPerGroup_ <= 0 || groupsPerFile_ <= 0 || !groupSizes_)
        return -1;
    // frameCount_ and expectedBytes_ are not required: without them no count is published, and
    // progress stays 0 until the end.
    for (uint16_t f = 0; f < fileCount_; ++f)
        if (!files_[f])
            return -1;
    return 0;
}

void CAspuSdWriter::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CAspuSdWriter*>(user);
    const int progress = self->progress_.load();
    self->ReportStatus(kAspuStatusProgress, &progress);
}

void CAspuSdWriter::PublishCount() const
{
    if (frameCount_)
        *frameCount_ = static_cast<int>(frames_);
}

// entry runs through all groups of one file before the next, so group g of file f is entry f *
// groupsPerFile_ + g. With 3 groups per file, the first group of the second file is entry 3. Each
// round over the files starts at entry 0 again.
CAspuSdWriter::Outcome CAspuSdWriter::WriteFiles(uint32_t* written)
{
    while (Working()) {
        size_t entry = 0;
        for (uint16_t f = 0; f < fileCount_; ++f) {
            for (int g = 0; g < groupsPerFile_; ++g, ++entry) {
                uint32_t groupBytes = 0;
                // Stays kStopped when the unit stops working or the wait for input fails; only a
                // frame length of 0 turns it into kEnded.
                Outcome outcome = Outcome::kStopped;
                bool groupDone = true;
                for (int n = 0; n < framesPerGroup_; ++n) {
                    if (!Working() || !WaitForInputData(1)) {
                        groupDone = false;
                        break;
                    }
                    uint32_t got = 0;
                    const int length = ReadAdtsFrame(*Input(), frame_.get(), kFrameBytes, &got);
                    if (length == 0) {
                        outcome = Outcome::kEnded;
                        groupDone = false;
                        break;
                    }
                    if (length < 0) {
                        // FinishStream is called on this path already, which is why RunStream
                        // calls it after WriteFiles only for kEnded.
                        ReportError(kAspuErrorStreamStop, 315);
                        FinishStream();
                        ReportError(21, 317);
                        return Outcome::kFailed;
                    }
                    // A frame cut short by the end of the input is written as far as it came.
                    if (std::fwrite(frame_.get(), 1, got, files_[f]) != got || std::ferror(files_[f])) {
                        ReportError(kAspuErrorStreamStop, 331);
                        FinishStream();
                        ReportError(170, 333);
                        return Outcome::kFailed;
                    }
                    ++frames_;
                    groupBytes += got;
                    *written += got;
                    // The product is formed in 64 bits, as 32 bits would overflow after about 4.29
                    // million bytes. 5000 of 20000 expected bytes give 250.
                    if (expectedBytes_ > 0)
                        progress_.store(static_cast<int>(uint64_t(*written) * 1000 / uint32_t(expectedBytes_)));
                }
                // The table also sizes a group the end of the input cut short, so it covers every byte.
                if (groupDone || groupBytes > 0)
                    groupSizes_[entry] = static_cast<uint16_t>(groupBytes);
                if (!groupDone)
                    return outcome;
            }
        }
        PublishCount();
    }
    return Outcome::kStopped;
}

void CAspuSdWriter::RunStream()
{
    frames_ = 0;
    progress_.store(0);
    const unsigned timer =
        timeSetEvent(kProgressMs, 10, &CAspuSdWriter::OnTimer, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (!timer) {
        ReportError(kAspuErrorStreamStop, 273);
        FinishStream();
        ReportError(250, 275);
        return;
    }
    uint32_t written = 0;
    const Outcome outcome = WriteFiles(&written);
    // WriteFiles publishes after full rounds only, so this adds the frames of a round that was cut
    // short.
    PublishCount();
    const bool timerStopped = timeKillEvent(timer) == TIMERR_NOERROR;
    if (outcome == Outcome::kEnded) {
        // Stored although the final report uses its own variable: a timer callback still under way
        // then reports 1000 too, not an older value.
        progress_.store(1000);
        const int done = 1000;
        ReportStatus(kAspuStatusProgress, &done);
        ReportStatus(kAspuStatusFinished, nullptr);
        FinishStream();
    }
    if (!timerStopped) {
        ReportError(kAspuErrorStreamStop, 379);
        ReportError(240, 381);
    }
}
