/*
 * Gathers written bytes into cluster-sized blocks, reads a file back in pieces, and deletes files
 * that may be read-only. Open gives a writer whose buffer matches the drive's cluster; Write fills
 * it, WriteBuffer hands it to the stream and tells the hook a percentage, and Close flushes the
 * rest and sets the attributes. The latest write's result stays in last_, which Close returns.
 * Writes belong between Open and Close.
 */
#include "card/plugin/transfer/file_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "card/plugin/sdaudio/object_files.h"
#include "platform/files/files.h"

namespace cardplug {

namespace {

void DeleteWritable(const std::string& path)
{
    // Windows refuses to delete a read-only file, which is how Close leaves its files.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

} // namespace

uint32_t BufferedFileWriter::Open(const char* path, ProgressHook hook, uint64_t expectedBytes,
                                  std::unique_ptr<BufferedFileWriter>* out)
{
    if (path == nullptr || path[0] == 0 || path[1] != ':')
        return kFileBadPath;
    uint32_t cluster = 0;
    // 'C' minus '@' is 3, the drive number counted from A = 1; raising the case first makes 'c'
    // give 3 too.
    if (!sdaudio::ClusterSize(unsigned(std::toupper(static_cast<unsigned char>(path[0])) - '@'), &cluster))
        return kFileBadPath;
    if (out == nullptr)
        return kFileNullOut;
    // A read-only file left by an earlier Close would refuse to be opened for writing.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    FILE* file = win_fopen(path, "wb");
    if (file == nullptr)
        return kFileOpenFailed;
    // Unbuffered, so that each cluster reaches the volume in one write.
    setvbuf(file, nullptr, _IONBF, 0);
    std::unique_ptr<BufferedFileWriter> writer(new (std::nothrow) BufferedFileWriter);
    if (!writer) {
        std::fclose(file);
        return kFileOutOfMemory;
    }
    // From here the destructor closes the stream on an early return; before this the failure path
    // must do it by hand.
    writer->file_ = file;
    try {
        writer->path_ = path;
        writer->buffer_.assign(cluster, 0);
    } catch (const std::bad_alloc&) {
        return kFileOutOfMemory;
    }
    writer->expected_ = expectedBytes;
    writer->hook_ = std::move(hook);
    *out = std::move(writer);
    return 0;
}

BufferedFileWriter::~BufferedFileWriter()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

uint32_t BufferedFileWriter::WriteBuffer()
{
    // An empty buffer leaves last_ alone, so an earlier failure still reaches Close.
    if (fill_ == 0)
        return 0;
    const size_t want = fill_;
    const size_t done = std::fwrite(buffer_.data(), 1, want, file_);
    written_ += done;
    fill_ = 0;
    if (hook_) {
        // With 100,000 bytes expected and 32,768-byte clusters the hook hears 32, 65 and 98, then
        // 100 for the rest; more bytes than expected stay at 100.
        const uint64_t percent = expected_ == 0 ? 100 : std::min<uint64_t>(100, written_ * 100 / expected_);
        hook_(unsigned(percent));
    }
    // An unbuffered stream can count a refused write as written; its error flag tells.
    last_ = done == want && !std::ferror(file_) ? 0 : kFileWriteFailed;
    return last_;
}

uint32_t BufferedFileWriter::Write(const uint8_t* data, uint32_t length)
{
    if (data == nullptr)
        return kFileBadPath;
    // With a 32,768-byte buffer holding 30,000, a call with 40,000 bytes takes 2,768 and writes,
    // takes 32,768 and writes, and keeps 4,464 for later.
    while (length > 0) {
        const size_t take = std::min<size_t>(length, buffer_.size() - fill_);
        std::memcpy(buffer_.data() + fill_, data, take);
        fill_ += take;
        data += take;
        length -= uint32_t(take);
        if (fill_ == buffer_.size()) {
            if (const uint32_t rc = WriteBuffer())
                return rc;
        }
    }
    return 0;
}

uint32_t BufferedFileWriter::WriteAndFlush(const uint8_t* data, uint32_t length)
{
    if (const uint32_t rc = Write(data, length))
        return rc;
    return WriteBuffer();
}

uint32_t BufferedFileWriter::Close()
{
    if (file_ == nullptr)
        return kFileBadPath;
    // The result can be dropped because last_ holds it, and the file must be closed after a
    // failure too.
    WriteBuffer();
    // A close that cannot write the file's last state is a failed write too.
    if (std::fclose(file_) != 0 && last_ == 0)
        last_ = kFileWriteFailed;
    file_ = nullptr;
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    return last_;
}

uint32_t BufferedWrite(BufferedFileWriter* writer, const uint8_t* data, uint32_t length)
{
    return writer == nullptr ? kFileNullWriter : writer->Write(data, length);
}

uint32_t BufferedWriteAndFlush(BufferedFileWriter* writer, const uint8_t* data, uint32_t length)
{
    return writer == nullptr ? kFileNullWriter : writer->WriteAndFlush(data, length);
}

uint32_t BufferedClose(std::unique_ptr<BufferedFileWriter> writer)
{
    return writer == nullptr ? kFileBadPath : writer->Close();
}

uint32_t OneFileReader::Open(const char* path)
{
    Close();
    file_ = path != nullptr ? win_fopen(path, "rb") : nullptr;
    return file_ != nullptr ? 0 : kFileOpenFailed;
}

uint32_t OneFileReader::Read(uint32_t length, uint8_t* buffer, uint32_t* count)
{
    if (file_ == nullptr)
        return kFileNullWriter;
    if (buffer == nullptr || count == nullptr)
        return kFileNullOut;
    *count = uint32_t(std::fread(buffer, 1, length, file_));
    // A short read is a success, so the caller must go by the count; a length of 0 also answers
    // kFileNothingRead.
    return *count == 0 ? kFileNothingRead : 0;
}

void OneFileReader::Close()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

std::string PrivateFilePath(unsigned drive, unsigned number)
{
    // Drive 5 and number 7 give "E:" and "CRF007.crn"; three digits is a minimum width, and even a
    // ten-digit number fits the buffer.
    char path[64];
    std::snprintf(path, sizeof path, "%c:\\private\\TALVERON\\QUOR\\V1.0\\CRF%03u.crn", char('@' + drive), number);
    return path;
}

void DeletePrivateFiles(unsigned drive, const uint16_t* numbers, unsigned count)
{
    // A null list deletes nothing, whatever the count.
    for (unsigned i = 0; numbers != nullptr && i < count; ++i)
        DeleteWritable(PrivateFilePath(drive, numbers[i]));
}

void DeletePictureFiles(unsigned drive, unsigned number)
{
    DeleteWritable(sdaudio::PictureObjectPath(drive, number, "JPG"));
    DeleteWritable(sdaudio::PictureObjectPath(drive, number, "SP1"));
}

} // namespace cardplug
