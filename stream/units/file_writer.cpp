/*
 * Copies a stream from the input ring to a FILE* until the input ends, the unit is stopped or a
 * write fails. The file comes in through SetParam and is never closed here; only the copy buffer
 * is allocated on opening and freed on closing.
 */
#include "stream/units/file_writer.h"

#include <algorithm>
#include <new>

#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

namespace {
constexpr AspuWorkerDetails kFileWriterDetails = {109, 119, 140, 155, 169, 408, 231, 233};
}

CAspuFileWriter::CAspuFileWriter() : CAspuWorkerUnit(kFileWriterDetails, 100000) {}

int CAspuFileWriter::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i)
        if (ids[i] == 7000)
            file_ = static_cast<FILE*>(values[i]);
    return 0;
}

int CAspuFileWriter::OpenResources()
{
    // The nothrow form turns a failed allocation into an error report and -1 instead of an
    // exception.
    copy_.reset(new (std::nothrow) uint8_t[kCopyBytes]);
    if (!copy_) {
        OutputDebugStringA("CAspuFileWriter::Open malloc Fail\n");
        ReportError(190, 182);
        return -1;
    }
    return 0;
}

void CAspuFileWriter::CloseResources() { copy_.reset(); }

void CAspuFileWriter::RunStream()
{
    written_ = 0;
    while (Working()) {
        // Whole copy buffers while the stream flows: one write (and one wake-up) per 100000 bytes.
        if (!WaitForInputData(std::min(kCopyBytes, Input()->Ring().Capacity() - 1)))
            break;
        int held = 0;
        Input()->GetDataSize(&held);
        int got = 0;
        Input()->Read(std::min<uint32_t>(static_cast<uint32_t>(held), kCopyBytes), &got, copy_.get());
        // A count of -1 marks the end of the input.
        if (got == -1) {
            ReportStatus(kAspuStatusFinished, nullptr);
            FinishStream();
            return;
        }
        if (got == 0)
            continue;
        const size_t put = file_ ? std::fwrite(copy_.get(), 1, static_cast<size_t>(got), file_) : 0;
        // Without a file, the first data to arrive stops the stream with an error.
        if (!file_ || std::ferror(file_)) {
            ReportError(kAspuErrorStreamStop, 278);
            FinishStream();
            ReportError(170, 280);
            return;
        }
        written_ += static_cast<uint32_t>(put);
        ReportStatus(kAspuStatusBytesWritten, &written_);
    }
}
