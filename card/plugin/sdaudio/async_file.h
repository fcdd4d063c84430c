// A file written sequentially by a writer thread of its own, so that the producer of a card's audio does
// not wait for each write. Writes are gathered into a 64 KB staging chunk; every full chunk goes into one
// of four requests queued to the writer. A write returns at once unless all four requests are in flight;
// the error of an earlier write is reported by the call that next takes its request, or by Flush.
// The writer thread and the chunks (one region of five, its pages present from the start) can serve
// several files in turn: CloseFile ends one, CreateNext starts the next, Close ends the writer.
// A caller whose bytes outlive their writing hands them over with WriteLasting instead: they are
// written from where they lie, and WaitWritten tells when the caller may change them again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/types.h"
#include "prefaulted_memory.h"

namespace sdaudio {

class AsyncFile {
public:
    static constexpr uint32_t kChunkSize = 65536;
    static constexpr int kRequests = 4;
    // The most of the caller's lasting bytes that one request writes.
    static constexpr uint32_t kLastingRequestSize = 4 * kChunkSize;

    // Creates the file; null with the last error set on failure (8 when memory runs out). Write-through
    // and overlapped flags are dropped; the others (no buffering, attributes) are passed on.
    static std::unique_ptr<AsyncFile> Open(const char* name, DWORD access, DWORD share, DWORD creation,
                                           DWORD flagsAndAttributes);
    ~AsyncFile();

    // Appends at most the room left in the staging chunk; `written` receives the bytes taken. False with
    // the last error set to the result of an earlier write.
    bool Write(const uint8_t* data, uint32_t length, uint32_t* written);
    // Appends all of `data` without copying it: the bytes are written from where they lie, so the caller
    // keeps them unchanged until WaitWritten(Mark()), Mark() taken after this call, has answered (or
    // until CloseFile or Close). Bytes that follow the previous call's in memory join its request. False
    // with the last error set to the result of an earlier write; the bytes are taken all the same.
    bool WriteLasting(const uint8_t* data, uint32_t length);
    // The count of bytes taken by Write and WriteLasting over the writer's life.
    uint64_t Mark() const { return taken_; }
    // Hands over what is gathered and waits until every byte taken before `mark` has been written (or
    // has failed, which later calls report). False with the last error set to the result of an earlier
    // write when handing over failed.
    bool WaitWritten(uint64_t mark);
    // Hands over the staged bytes, waits for every request and flushes the file's buffers.
    bool Flush();
    // Flushes and closes the file, keeping the writer and its chunks for CreateNext; false (last error
    // set) when anything failed. The file is closed either way.
    bool CloseFile();
    // Creates the next file after CloseFile, as Open does; false with the last error set.
    bool CreateNext(const char* name, DWORD access, DWORD share, DWORD creation, DWORD flagsAndAttributes);
    // Closes the file (when one is open) as CloseFile does, then stops the writer.
    bool Close();

private:
    struct Request {
        uint32_t command = 0; // 0 write, 1 stop
        uint32_t result = 0;  // 0, the system error, 14 short write, 12 unknown command
        uint32_t length = 0;
        uint64_t offset = 0;
        HANDLE file = nullptr;
        uint8_t* buffer = nullptr;      // its chunk
        const uint8_t* data = nullptr;  // what it writes: its chunk, or the caller's lasting bytes
        uint64_t end = 0;               // handed_ once it was handed over
    };

    AsyncFile() = default;
    void Run();
    Request* TakeFree();
    void Queue(Request* request);
    void HandOver(Request* request);
    uint32_t Submit();

    HANDLE file_ = INVALID_HANDLE_VALUE;
    prefaulted::Block region_;
    uint8_t* staging_ = nullptr;
    uint32_t fill_ = 0;
    // The caller's lasting bytes gathered for the next request; never at the same time as staged bytes.
    const uint8_t* lasting_ = nullptr;
    uint32_t lastingLength_ = 0;
    uint64_t position_ = 0;
    uint64_t taken_ = 0;   // bytes taken by Write and WriteLasting
    uint64_t handed_ = 0;  // of them, the bytes handed to requests (or dropped by a failed flush)
    uint64_t written_ = 0; // of them, the bytes whose requests came back (guarded by mutex_)
    uint64_t awaited_ = UINT64_MAX; // the mark WaitWritten waits for (guarded by mutex_)
    Request requests_[kRequests];
    std::mutex mutex_;
    std::condition_variable work_; // the writer waits for requests to write
    std::condition_variable done_; // the caller waits for requests to come back
    std::deque<Request*> toWrite_, free_;
    std::thread writer_;
    bool closed_ = false;
};

} // namespace sdaudio
