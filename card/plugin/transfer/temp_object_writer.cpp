#include "card/plugin/transfer/temp_object_writer.h"

#include <cstring>
#include <new>

#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/track_manager_file.h"
#include "card/plugin/transfer/frame_parsers.h"
#include "platform/files/files.h"

namespace cardplug {

namespace {
constexpr unsigned kUnitsPerFile = 252;
constexpr uint32_t kMaxUnitBytes = 65535;
static_assert(TempObjectWriter::kLookahead >= kAdtsHeaderLength && TempObjectWriter::kLookahead >= kMpegHeaderLength);
} // namespace

uint32_t TempObjectWriter::Open(unsigned drive, uint32_t hz, FrameKind kind, ProgressHook hook, uint32_t expected,
                                uint16_t unitMs, std::unique_ptr<TempObjectWriter>* out,
                                std::unique_ptr<sdaudio::AsyncFile> idleWriter)
{
    const unsigned coding = kind == FrameKind::Adts ? sdaudio::kCodingAac : sdaudio::kCodingMpeg;
    const unsigned f = sdaudio::FramesPerUnit(unitMs, sdaudio::FramesPerSecond(coding, hz));
    if (f == 0)
        return kWriterBadFrame;
    uint32_t cluster = 0;
    if (!sdaudio::ClusterSize(drive, &cluster))
        return kWriterCreateFailed;
    std::unique_ptr<TempObjectWriter> w(new (std::nothrow) TempObjectWriter);
    if (!w)
        return kWriterOutOfMemory;
    w->drive_ = drive;
    w->kind_ = kind;
    w->headerLength_ = kind == FrameKind::Adts ? kAdtsHeaderLength : kMpegHeaderLength;
    w->cluster_ = cluster;
    w->framesPerUnit_ = f;
    w->hook_ = std::move(hook);
    w->expected_ = expected;
    try {
        w->buffer_.assign(cluster + w->headerLength_, 0);
        w->files_.emplace_back();
    } catch (const std::bad_alloc&) {
        return kWriterOutOfMemory;
    }
    w->file_ = std::move(idleWriter);
    if (uint32_t rc = w->StartNextFile())
        return rc;
    *out = std::move(w);
    return 0;
}

TempObjectWriter::~TempObjectWriter()
{
    if (file_)
        file_->Close();
}

// Creates the temporary file of the newest entry of files_, through the writer already at hand if any.
uint32_t TempObjectWriter::StartNextFile()
{
    const std::string path = sdaudio::TemporaryObjectPath(drive_, unsigned(files_.size()));
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kFlags = FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING;
    if (file_)
        return file_->CreateNext(path.c_str(), kAccess, 0, CREATE_ALWAYS, kFlags) ? 0 : kWriterCreateFailed;
    file_ = sdaudio::AsyncFile::Open(path.c_str(), kAccess, 0, CREATE_ALWAYS, kFlags);
    return file_ ? 0 : kWriterCreateFailed;
}

// Closes the current file; the writer stays for the next one.
uint32_t TempObjectWriter::CloseFile()
{
    return file_ && file_->CloseFile() ? 0 : kWriterWriteFailed;
}

// Writes the first cluster of the window to the current file; from where it lies when it is the caller's
// lasting bytes.
uint32_t TempObjectWriter::WriteCluster(const uint8_t* window, bool lasting)
{
    if (lasting)
        return file_->WriteLasting(window, cluster_) ? 0 : kWriterWriteFailed;
    uint32_t done = 0;
    while (done < cluster_) {
        uint32_t taken = 0;
        if (!file_->Write(window + done, cluster_ - done, &taken))
            return kWriterWriteFailed;
        done += taken;
    }
    return 0;
}

// Deletes every file this writer made, so that a failed stream leaves nothing behind.
uint32_t TempObjectWriter::Fail(uint32_t code)
{
    if (file_)
        file_->Close();
    file_.reset();
    for (unsigned i = 1; i <= files_.size(); ++i) {
        const std::string path = sdaudio::TemporaryObjectPath(drive_, i);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    return code;
}

// Hands the share of the expected bytes cut so far to the hook, and notes where the next percent begins:
// the hook hears each percent once instead of once a frame.
void TempObjectWriter::ReportProgress()
{
    if (!hook_ || expected_ == 0) {
        nextReport_ = UINT64_MAX;
        return;
    }
    const uint64_t percent = std::min<uint64_t>(100, streamBytes_ * 100 / expected_);
    hook_(unsigned(percent));
    nextReport_ = percent >= 100 ? UINT64_MAX : ((percent + 1) * expected_ + 99) / 100;
}

void TempObjectWriter::CloseUnit()
{
    files_.back().unitSizes.push_back(uint16_t(unitBytes_));
    unitFrames_ = 0;
    unitBytes_ = 0;
}

// Counts the frames whose headers start in the first cluster of the window (the cluster and a header's
// length after it: the buffer, or the caller's bytes); when a file's 252nd unit is complete, the cluster
// is written to it and the next file begins in the same cluster.
uint32_t TempObjectWriter::Cut(const uint8_t* window, bool final, bool lasting)
{
    const uint32_t limit = final ? std::min(cluster_, fill_) : cluster_;
    for (;;) {
        if (splitPending_ && parse_ <= cluster_) {
            if (final && parse_ + headerLength_ > fill_)
                return 0; // the stream ends with the file's last unit: no new file
            splitPending_ = false;
            CloseUnit();
            if (uint32_t rc = WriteCluster(window, lasting))
                return rc;
            if (uint32_t rc = CloseFile())
                return rc;
            files_.emplace_back();
            files_.back().startOffset = parse_;
            if (uint32_t rc = StartNextFile())
                return rc;
        }
        if (parse_ >= limit)
            return 0;
        if (final && parse_ + headerLength_ > fill_)
            return 0; // a fragment shorter than a header ends the stream
        const uint8_t* h = window + parse_;
        const uint32_t length = kind_ == FrameKind::Adts ? AdtsFrameLength(h) : MpegFrameLength(h, &mpegVersion_);
        if (length == 0)
            return kWriterBadFrame;
        if (final && parse_ + length > fill_)
            return 0; // a frame cut short at the end of the stream is not counted
        ++frames_;
        streamBytes_ += length;
        unitBytes_ += length;
        ++unitFrames_;
        parse_ += length;
        if (unitBytes_ > kMaxUnitBytes)
            return kWriterBadFrame;
        if (streamBytes_ >= nextReport_)
            ReportProgress();
        if (unitFrames_ < framesPerUnit_)
            continue;
        if (files_.back().unitSizes.size() + 1 < kUnitsPerFile) {
            CloseUnit();
            continue;
        }
        // The file's last unit: split where its last frame ends, once that lies in the first cluster.
        splitPending_ = true;
    }
}

uint32_t TempObjectWriter::Write(const uint8_t* data, uint32_t length)
{
    return Append(data, length, false, 0);
}

uint32_t TempObjectWriter::WriteLasting(const uint8_t* data, uint32_t length, uint32_t lookahead)
{
    return Append(data, length, true, lookahead);
}

uint32_t TempObjectWriter::WaitWritten(uint64_t mark)
{
    if (!file_ || file_->WaitWritten(mark))
        return 0;
    return Fail(kWriterWriteFailed);
}

uint32_t TempObjectWriter::Append(const uint8_t* data, uint32_t length, bool lasting, uint32_t lookahead)
{
    if (closed_ || !file_)
        return kWriterWriteFailed;
    const uint32_t window = uint32_t(buffer_.size());
    while (length > 0) {
        if (fill_ == 0 && length >= cluster_ && length + lookahead >= window) {
            // A whole window lies in the caller's bytes: it is cut and written from there.
            uint32_t rc = Cut(data, false, lasting);
            if (rc == 0)
                rc = WriteCluster(data, lasting);
            if (rc != 0)
                return Fail(rc);
            data += cluster_;
            length -= cluster_;
            parse_ -= cluster_;
            continue;
        }
        const uint32_t n = std::min(window - fill_, length);
        std::memcpy(buffer_.data() + fill_, data, n);
        fill_ += n;
        data += n;
        length -= n;
        if (fill_ < window)
            break;
        uint32_t rc = Cut(buffer_.data(), false, false);
        if (rc == 0)
            rc = WriteCluster(buffer_.data(), false);
        if (rc != 0)
            return Fail(rc);
        parse_ -= cluster_;
        if (n >= headerLength_) {
            // The next window starts in the caller's bytes, with the header-length bytes just taken.
            data -= headerLength_;
            length += headerLength_;
            fill_ = 0;
        } else {
            // The header-length bytes after the cluster move to the start of the buffer.
            std::memmove(buffer_.data(), buffer_.data() + cluster_, headerLength_);
            fill_ = headerLength_;
        }
    }
    return 0;
}

uint32_t TempObjectWriter::Close(uint16_t* fileCount)
{
    if (closed_ || !file_)
        return kWriterWriteFailed;
    // The last cluster is padded with zeros.
    std::memset(buffer_.data() + fill_, 0, buffer_.size() - fill_);
    for (;;) {
        uint32_t rc = Cut(buffer_.data(), true, false);
        if (rc == 0 && fill_ > 0)
            rc = WriteCluster(buffer_.data(), false);
        if (rc != 0)
            return Fail(rc);
        if (fill_ <= cluster_)
            break;
        std::memmove(buffer_.data(), buffer_.data() + cluster_, fill_ - cluster_);
        std::memset(buffer_.data() + (fill_ - cluster_), 0, buffer_.size() - (fill_ - cluster_));
        fill_ -= cluster_;
        parse_ = parse_ > cluster_ ? parse_ - cluster_ : 0;
    }
    if (unitFrames_ > 0 || splitPending_) {
        splitPending_ = false;
        CloseUnit();
    }
    // The writer stays, idle, for TakeWriter; the destructor stops it otherwise.
    if (uint32_t rc = CloseFile())
        return Fail(rc);
    closed_ = true;
    if (fileCount != nullptr)
        *fileCount = uint16_t(files_.size());
    return 0;
}

} // namespace cardplug
