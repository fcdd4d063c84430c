// Splits an audio stream of ADTS or MPEG audio frames into time units and writes it into the card's
// temporary object files "TMP%03d.SA1", in whole clusters. Each file holds up to 252 units; the files of
// one stream share their boundary cluster, which each of them holds whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "card/plugin/sdaudio/async_file.h"

namespace cardplug {

constexpr uint32_t kWriterBadFrame = 96;         // not a frame, a unit above 65,535 bytes, or an unknown frequency
constexpr uint32_t kWriterOutOfMemory = 16;
constexpr uint32_t kWriterCreateFailed = 0x10000;
constexpr uint32_t kWriterWriteFailed = 0x10010;

enum class FrameKind : uint8_t { Adts = 0, Mpeg = 1 };

class TempObjectWriter {
public:
    struct File {
        uint32_t startOffset = 0;        // of its first frame within its first cluster
        std::vector<uint16_t> unitSizes; // bytes of each unit
    };
    using ProgressHook = std::function<void(unsigned percent)>;

    // Creates TMP001.SA1 on the drive (1 = A:), through `idleWriter` when one is given (an asynchronous
    // writer with no file open, kept from an earlier stream) or a new one. 0, kWriterBadFrame (frequency),
    // kWriterOutOfMemory, kWriterCreateFailed; nothing is left open on failure.
    static uint32_t Open(unsigned drive, uint32_t samplingFrequency, FrameKind kind, ProgressHook hook,
                         uint32_t expectedBytes, uint16_t unitMs, std::unique_ptr<TempObjectWriter>* out,
                         std::unique_ptr<sdaudio::AsyncFile> idleWriter = nullptr);
    ~TempObjectWriter();

    // Appends stream bytes. On kWriterBadFrame or kWriterWriteFailed every file of this writer is deleted.
    uint32_t Write(const uint8_t* data, uint32_t length);
    // As Write, for bytes that stay unchanged until WaitWritten(Mark()), Mark() taken after this call, has
    // answered: the clusters that lie whole in them are written to the card from where they lie. The
    // `lookahead` bytes after them, the first bytes of the next call, may be read to cut the frames whose
    // headers begin at the end of these (kLookahead of them let every whole cluster be written in place).
    static constexpr uint32_t kLookahead = 8;
    uint32_t WriteLasting(const uint8_t* data, uint32_t length, uint32_t lookahead = 0);
    // What WaitWritten needs to know that every byte given so far has reached the card.
    uint64_t Mark() const { return file_ ? file_->Mark() : 0; }
    // Waits until the clusters given before `mark` are written; 0, or kWriterWriteFailed (an earlier
    // write failed; every file of this writer is deleted).
    uint32_t WaitWritten(uint64_t mark);
    // Cuts the remaining frames, pads the last cluster with zeros and closes the file.
    uint32_t Close(uint16_t* fileCount);
    bool IsClosed() const { return closed_; }
    // After Close: the asynchronous writer, idle, for the next stream's Open (null when there is none).
    std::unique_ptr<sdaudio::AsyncFile> TakeWriter() { return closed_ ? std::move(file_) : nullptr; }

    const std::vector<File>& Files() const { return files_; }
    uint32_t Frames() const { return frames_; }
    uint32_t FramesPerUnit() const { return framesPerUnit_; }
    // 1 MPEG-1 or 2 MPEG-2 layer III frames, 0 otherwise (AAC, or MPEG layers I and II).
    uint32_t MpegVersion() const { return mpegVersion_; }

private:
    TempObjectWriter() = default;
    uint32_t Append(const uint8_t* data, uint32_t length, bool lasting, uint32_t lookahead);
    uint32_t Cut(const uint8_t* window, bool final, bool lasting);
    uint32_t WriteCluster(const uint8_t* window, bool lasting);
    uint32_t StartNextFile();
    uint32_t CloseFile();
    void CloseUnit();
    void ReportProgress();
    uint32_t Fail(uint32_t code);

    unsigned drive_ = 0;
    FrameKind kind_ = FrameKind::Adts;
    unsigned headerLength_ = 7;
    uint32_t cluster_ = 0;
    uint32_t framesPerUnit_ = 0;
    uint32_t mpegVersion_ = 0;
    std::vector<uint8_t> buffer_; // one cluster plus a header: the window where the caller's bytes do not hold one
    uint32_t fill_ = 0;
    uint32_t parse_ = 0;          // where the next frame header starts
    uint32_t unitFrames_ = 0, unitBytes_ = 0;
    bool splitPending_ = false;   // the 252nd unit of the file ended beyond the cluster just written
    std::vector<File> files_;
    uint32_t frames_ = 0;
    uint64_t streamBytes_ = 0;
    uint32_t expected_ = 0;
    uint64_t nextReport_ = 0;     // the stream bytes at which the hook hears the next percent
    ProgressHook hook_;
    std::unique_ptr<sdaudio::AsyncFile> file_;
    bool closed_ = false;
};

} // namespace cardplug
