#include "card/plugin/sdaudio/async_file.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/files/files.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"

namespace sdaudio {

namespace {
constexpr uint32_t kShortWrite = 14;
constexpr uint32_t kBadCommand = 12;
constexpr DWORD kDroppedFlags = 0xC0000000; // write-through and overlapped
// Hand-offs come in batches, so that a chunk does not cost two thread switches: the writer is woken once
// this many chunks wait for it (or when the caller has to wait for it), and a caller that found every
// request in flight is woken once this many have come back.
constexpr size_t kWakeAt = 3;
constexpr size_t kRefillAt = 2;
} // namespace

std::unique_ptr<AsyncFile> AsyncFile::Open(const char* name, DWORD access, DWORD share, DWORD creation,
                                           DWORD flagsAndAttributes)
{
    std::unique_ptr<AsyncFile> file(new (std::nothrow) AsyncFile);
    if (file)
        file->region_ = prefaulted::Block(size_t(kRequests + 1) * kChunkSize);
    if (!file || file->region_.data() == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The staging chunk first, then the requests' chunks.
    file->staging_ = file->region_.data();
    for (int i = 0; i < kRequests; ++i)
        file->requests_[i].buffer = file->region_.data() + size_t(i + 1) * kChunkSize;
    file->file_ = CreateFileA(name, access, share, nullptr, creation, flagsAndAttributes & ~kDroppedFlags, nullptr);
    if (file->file_ == INVALID_HANDLE_VALUE)
        return nullptr;
    for (Request& r : file->requests_)
        file->free_.push_back(&r);
    try {
        file->writer_ = std::thread([f = file.get()] { f->Run(); });
    } catch (const std::system_error&) {
        CloseHandle(file->file_);
        file->file_ = INVALID_HANDLE_VALUE;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return file;
}

bool AsyncFile::CreateNext(const char* name, DWORD access, DWORD share, DWORD creation, DWORD flagsAndAttributes)
{
    if (closed_ || !writer_.joinable() || file_ != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    file_ = CreateFileA(name, access, share, nullptr, creation, flagsAndAttributes & ~kDroppedFlags, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

AsyncFile::~AsyncFile()
{
    if (!closed_ && writer_.joinable())
        Close();
    else if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

void AsyncFile::Run()
{
    for (;;) {
        Request* r = nullptr;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return !toWrite_.empty(); });
            r = toWrite_.front();
            toWrite_.pop_front();
        }
        const uint32_t command = r->command;
        if (command == 0) {
            DWORD written = 0;
            if (!WriteFile(r->file, r->buffer, r->length, &written, nullptr))
                r->result = GetLastError() != 0 ? GetLastError() : ERROR_GEN_FAILURE;
            else if (written != r->length)
                r->result = kShortWrite;
        } else if (command != 1) {
            r->result = kBadCommand;
        }
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            free_.push_back(r);
            wake = free_.size() >= kRefillAt;
        }
        if (wake)
            done_.notify_all();
        if (command == 1)
            return;
    }
}

AsyncFile::Request* AsyncFile::TakeFree()
{
    std::unique_lock lock(mutex_);
    if (free_.empty()) {
        work_.notify_one();
        done_.wait(lock, [this] { return free_.size() >= kRefillAt; });
    }
    Request* r = free_.front();
    free_.pop_front();
    return r;
}

void AsyncFile::Queue(Request* request)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        toWrite_.push_back(request);
        wake = request->command != 0 || toWrite_.size() >= kWakeAt;
    }
    if (wake)
        work_.notify_one();
}

// Hands the staged bytes to `request` (the buffers change places: nothing is copied) and queues it for
// writing at the next file position.
void AsyncFile::HandOver(Request* request)
{
    request->command = 0;
    request->result = 0;
    request->length = fill_;
    request->offset = position_;
    request->file = file_;
    std::swap(request->buffer, staging_);
    position_ += fill_;
    fill_ = 0;
    Queue(request);
}

bool AsyncFile::Write(const uint8_t* data, uint32_t length, uint32_t* written)
{
    const uint32_t m = std::min(length, kChunkSize - fill_);
    if (m != 0)
        std::memcpy(staging_ + fill_, data, m);
    fill_ += m;
    if (written != nullptr)
        *written = m;
    if (fill_ < kChunkSize && m != 0)
        return true;
    Request* r = TakeFree();
    const uint32_t previous = r->result;
    if (fill_ == 0) {
        std::lock_guard lock(mutex_);
        r->result = 0;
        free_.push_front(r);
    } else {
        HandOver(r);
    }
    if (previous != 0) {
        SetLastError(previous);
        return false;
    }
    return true;
}

bool AsyncFile::Flush()
{
    if (fill_ != 0) {
        Request* r = TakeFree();
        if (r->result != 0) {
            // The staged bytes stay unwritten; the earlier error is reported below.
            std::lock_guard lock(mutex_);
            free_.push_front(r);
        } else {
            HandOver(r);
        }
    }
    uint32_t last = 0;
    {
        std::unique_lock lock(mutex_);
        if (free_.size() != size_t(kRequests)) {
            work_.notify_one();
            done_.wait(lock, [this] { return free_.size() == size_t(kRequests); });
        }
        for (Request* r : free_) {
            if (r->result != 0)
                last = r->result;
            r->result = 0;
        }
    }
    if (last != 0) {
        SetLastError(last);
        return false;
    }
    return FlushFileBuffers(file_) != FALSE;
}

bool AsyncFile::CloseFile()
{
    if (file_ == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const bool flushed = Flush();
    const DWORD flushError = GetLastError();
    const BOOL closed = CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    // Bytes a failed flush left staged belong to the file just closed.
    fill_ = 0;
    position_ = 0;
    if (!flushed)
        SetLastError(flushError);
    return flushed && closed;
}

bool AsyncFile::Close()
{
    if (closed_ || !writer_.joinable())
        return false;
    closed_ = true;
    bool closedFile = true;
    DWORD error = 0;
    if (file_ != INVALID_HANDLE_VALUE) {
        closedFile = CloseFile();
        error = GetLastError();
    }
    Request* stop = TakeFree();
    stop->command = 1;
    Queue(stop);
    if (writer_.joinable())
        writer_.join();
    if (!closedFile)
        SetLastError(error);
    return closedFile;
}

} // namespace sdaudio
