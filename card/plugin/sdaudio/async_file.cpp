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

// True for 0; otherwise false with `error` as the last error.
bool Report(uint32_t error)
{
    if (error == 0)
        return true;
    SetLastError(error);
    return false;
}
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
            if (!WriteFile(r->file, r->data, r->length, &written, nullptr))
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
            written_ = r->end;
            wake = free_.size() >= kRefillAt || written_ >= awaited_;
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
        // A request of lasting bytes is large enough to be worth a thread switch of its own.
        wake = request->command != 0 || toWrite_.size() >= kWakeAt || request->data != request->buffer;
    }
    if (wake)
        work_.notify_one();
}

// Hands the gathered bytes to `request` and queues it for writing at the next file position: the
// caller's lasting bytes as they lie, or the staged chunk (the buffers change places: nothing is copied).
void AsyncFile::HandOver(Request* request)
{
    request->command = 0;
    request->result = 0;
    request->offset = position_;
    request->file = file_;
    if (lastingLength_ != 0) {
        request->length = lastingLength_;
        request->data = lasting_;
        lasting_ = nullptr;
        lastingLength_ = 0;
    } else {
        request->length = fill_;
        std::swap(request->buffer, staging_);
        request->data = request->buffer;
        fill_ = 0;
    }
    position_ += request->length;
    handed_ += request->length;
    request->end = handed_;
    Queue(request);
}

// Hands the gathered bytes to the next free request, whatever its previous write gave; answers that.
uint32_t AsyncFile::Submit()
{
    Request* r = TakeFree();
    const uint32_t previous = r->result;
    HandOver(r);
    return previous;
}

bool AsyncFile::Write(const uint8_t* data, uint32_t length, uint32_t* written)
{
    // Lasting bytes gathered before these go first.
    uint32_t previous = lastingLength_ != 0 ? Submit() : 0;
    const uint32_t m = std::min(length, kChunkSize - fill_);
    if (m != 0)
        std::memcpy(staging_ + fill_, data, m);
    fill_ += m;
    taken_ += m;
    if (written != nullptr)
        *written = m;
    if (fill_ < kChunkSize && m != 0)
        return Report(previous);
    Request* r = TakeFree();
    if (previous == 0)
        previous = r->result;
    if (fill_ == 0) {
        std::lock_guard lock(mutex_);
        r->result = 0;
        free_.push_front(r);
    } else {
        HandOver(r);
    }
    return Report(previous);
}

bool AsyncFile::WriteLasting(const uint8_t* data, uint32_t length)
{
    uint32_t error = 0;
    const auto note = [&error](uint32_t result) {
        if (error == 0)
            error = result;
    };
    // Staged bytes go first.
    if (fill_ != 0)
        note(Submit());
    taken_ += length;
    while (length > 0) {
        if (lastingLength_ != 0 && data != lasting_ + lastingLength_)
            note(Submit());
        if (lastingLength_ == 0)
            lasting_ = data;
        const uint32_t n = std::min(length, kLastingRequestSize - lastingLength_);
        lastingLength_ += n;
        data += n;
        length -= n;
        if (lastingLength_ == kLastingRequestSize)
            note(Submit());
    }
    return Report(error);
}

bool AsyncFile::WaitWritten(uint64_t mark)
{
    uint32_t error = 0;
    if (mark > handed_ && (fill_ != 0 || lastingLength_ != 0))
        error = Submit();
    // Bytes a failed flush dropped were never handed over; waiting for all that was is enough.
    mark = std::min(mark, handed_);
    std::unique_lock lock(mutex_);
    if (written_ < mark) {
        awaited_ = mark;
        work_.notify_one();
        done_.wait(lock, [this, mark] { return written_ >= mark; });
        awaited_ = UINT64_MAX;
    }
    lock.unlock();
    return Report(error);
}

bool AsyncFile::Flush()
{
    if (fill_ != 0 || lastingLength_ != 0) {
        Request* r = TakeFree();
        if (r->result != 0) {
            // The gathered bytes stay unwritten; the earlier error is reported below.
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
    // Bytes a failed flush left gathered belong to the file just closed.
    fill_ = 0;
    lasting_ = nullptr;
    lastingLength_ = 0;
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
    stop->end = handed_;
    Queue(stop);
    if (writer_.joinable())
        writer_.join();
    if (!closedFile)
        SetLastError(error);
    return closedFile;
}

} // namespace sdaudio
