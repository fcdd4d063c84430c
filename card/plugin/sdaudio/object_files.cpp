/*
 * Delivers a track spread over several files as one byte stream, opens single picture files, and
 * turns finished temporary files into audio objects. In the audio reader two positions run side by
 * side: Fill loads whole clusters into the empty halves and may already be in a later part's file,
 * while Read copies out and follows part by part. They meet in full_ and halfPart_, so a half is
 * refilled only after Read or Seek has released it. Readers come from their static Open, which
 * hands one over only when all its steps have succeeded.
 */
#include "card/plugin/sdaudio/object_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "card/plugin/sdaudio/card_files.h"
#include "card/plugin/sdaudio/picture_manager_file.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"

namespace sdaudio {

namespace {

// Drive 5, stem "AOB" and number 7 with extension "SA1" give E:\SD_AUDIO\AOB007.SA1. The remainder
// keeps the number at three digits, so 1007 names the same file as 7.
std::string ObjectPath(unsigned drive, const char* stem, unsigned number, const char* extension)
{
    char path[64];
    std::snprintf(path, sizeof path, "%c:\\SD_AUDIO\\%s%03u.%s", char('@' + drive), stem, number % 1000, extension);
    return path;
}

// A directory of that name counts as absent, and `size` is left alone when the result is false.
bool FileSizeOf(const std::string& path, uint64_t* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// Share mode 0 makes any second open of the file fail while this handle lives, even from this
// process, so a file has to be closed before it is opened again.
HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool SeekTo(HANDLE file, uint64_t position)
{
    LARGE_INTEGER distance;
    distance.QuadPart = int64_t(position);
    return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != FALSE;
}

// Windows refuses to delete a read-only file, so the attributes are reset first. Both results are
// ignored, which lets a missing file pass silently.
void RemoveWritable(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

} // namespace

std::string AudioObjectPath(unsigned drive, unsigned number) { return ObjectPath(drive, "AOB", number, "SA1"); }
std::string TemporaryObjectPath(unsigned drive, unsigned number) { return ObjectPath(drive, "TMP", number, "SA1"); }
std::string PictureObjectPath(unsigned drive, unsigned number, const char* extension)
{
    return ObjectPath(drive, "POB", number, extension);
}

bool ClusterSize(unsigned drive, uint32_t* bytes)
{
    const char root[4] = {char('@' + drive), ':', '\\', 0};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return false;
    // Multiplied in 64 bits so that the product cannot wrap. Zero is refused because OpenPart and
    // Read divide by the cluster size, and the limit of 1 MiB keeps the reader's two halves within
    // 2 MiB.
    const uint64_t size = uint64_t(sectorsPerCluster) * bytesPerSector;
    if (size == 0 || size > (1u << 20))
        return false;
    *bytes = uint32_t(size);
    return true;
}

AudioObjectReader::~AudioObjectReader() { CloseFile(); }

void AudioObjectReader::CloseFile()
{
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

uint32_t AudioObjectReader::Open(unsigned drive, unsigned parts, const uint16_t* numbers, const uint32_t* offsets,
                                 const uint32_t* sizes, std::unique_ptr<AudioObjectReader>* out)
{
    if (numbers == nullptr || offsets == nullptr || sizes == nullptr || out == nullptr || parts == 0)
        return kObjNullArgument;
    std::unique_ptr<AudioObjectReader> reader(new (std::nothrow) AudioObjectReader);
    if (!reader)
        return kObjOutOfMemory;
    reader->drive_ = drive;
    if (!ClusterSize(drive, &reader->cluster_))
        return kObjNoClusterSize;
    // All parts are checked up front, so a missing or short later file fails here and not in the
    // middle of reading. The sizes also add up to the total that `percent` is based on.
    for (unsigned i = 0; i < parts; ++i) {
        uint64_t size = 0;
        // Offset and size are added in 64 bits: a part that claims more than its file holds is refused.
        if (!FileSizeOf(AudioObjectPath(drive, numbers[i]), &size) || size < uint64_t(offsets[i]) + sizes[i])
            return kObjPartMissing;
        reader->parts_.push_back(Part{numbers[i], offsets[i], sizes[i]});
        reader->totalSize_ += sizes[i];
    }
    try {
        reader->buffer_.assign(2 * size_t(reader->cluster_), 0);
    } catch (const std::bad_alloc&) {
        return kObjOutOfMemory;
    }
    if (uint32_t rc = reader->OpenPart(0, offsets[0]))
        return rc;
    reader->readPart_ = 0;
    reader->partLeft_ = sizes[0];
    reader->consumed_ = 0;
    *out = std::move(reader);
    return 0;
}

// Opens part `index` positioned at the cluster boundary at or below `position`; the read position
// takes the rest.
uint32_t AudioObjectReader::OpenPart(unsigned index, uint32_t position)
{
    // The old handle must go first: files are opened without sharing, and Seek may reopen the part
    // that is already open.
    CloseFile();
    file_ = OpenForReading(AudioObjectPath(drive_, parts_[index].number));
    if (file_ == INVALID_HANDLE_VALUE)
        return kObjPartMissing;
    // With clusters of 32768 bytes, position 40000 puts the file at 32768 and readPosition_ at
    // 7232.
    const uint64_t aligned = uint64_t(position) / cluster_ * cluster_;
    if (!SeekTo(file_, aligned))
        return kObjSeekFailed;
    filePart_ = index;
    filePosition_ = aligned;
    readPosition_ = uint32_t(position - aligned);
    return 0;
}

uint32_t AudioObjectReader::Seek(unsigned number, uint32_t offset)
{
    unsigned index = 0;
    while (index < parts_.size() && parts_[index].number != number)
        ++index;
    if (index == parts_.size())
        return kObjBadPosition;
    const Part& part = parts_[index];
    const uint64_t end = uint64_t(part.offset) + part.size;
    const bool last = index + 1 == parts_.size();
    // Refused before any state changes, so after kObjBadPosition the reader carries on from its
    // old place. In the last part the end offset is refused too, as no byte follows it.
    if (offset < part.offset || offset > end || (last && offset == end))
        return kObjBadPosition;
    // The buffered clusters belong to the old position. Both indices restart at half 0 so that the
    // first half filled is the first one read, and end_ is cleared because Fill would otherwise do
    // nothing once the track had been read to its end.
    full_[0] = full_[1] = false;
    writeHalf_ = readHalf_ = 0;
    end_ = false;
    if (uint32_t rc = OpenPart(index, offset))
        return rc;
    readPart_ = index;
    partLeft_ = end - offset;
    consumed_ = 0;
    // With part sizes 1000 and 500 and the second part at file offset 200, seeking to 300 in that
    // part gives consumed_ = 1000 + 100 = 1100 and partLeft_ = 700 - 300 = 400.
    for (unsigned i = 0; i < index; ++i)
        consumed_ += parts_[i].size;
    consumed_ += offset - part.offset;
    return 0;
}

// Fills the empty halves, one cluster each, moving on to the next part's file at a part's end.
uint32_t AudioObjectReader::Fill()
{
    // Stops at the first half still waiting to be read. Since the halves alternate, they are read
    // in the order they were filled.
    while (!end_ && !full_[writeHalf_]) {
        const Part& part = parts_[filePart_];
        // The position moves in whole clusters and may pass the part's end: 40000 bytes from
        // offset 0 are done after two clusters of 32768, at 65536.
        if (filePosition_ >= uint64_t(part.offset) + part.size) {
            if (filePart_ + 1 == parts_.size()) {
                end_ = true;
                break;
            }
            const unsigned next = filePart_ + 1;
            // OpenPart sets readPosition_ for the new part, but Read may still be copying the
            // previous part's tail from the other half and needs its own value back.
            const uint32_t keepReadPosition = readPosition_;
            if (uint32_t rc = OpenPart(next, parts_[next].offset))
                return rc;
            readPosition_ = keepReadPosition; // the consumer moves on by itself
            continue;
        }
        uint8_t* half = buffer_.data() + size_t(writeHalf_) * cluster_;
        DWORD got = 0;
        // At the end of a file ReadFile succeeds with 0 bytes. That is an error here, because Open
        // found the file long enough for the part.
        if (!ReadFile(file_, half, cluster_, &got, nullptr) || got == 0)
            return kObjReadFailed;
        // The last cluster of a file is often short: a 40000-byte file gives 7232 bytes on the
        // second read. Zeroing the rest keeps older audio out of the half.
        if (got < cluster_)
            std::memset(half + got, 0, cluster_ - got);
        full_[writeHalf_] = true;
        halfPart_[writeHalf_] = filePart_;
        writeHalf_ ^= 1;
        filePosition_ += cluster_;
    }
    return 0;
}

uint32_t AudioObjectReader::Read(uint32_t wanted, uint8_t* destination, uint32_t* delivered, unsigned* partIndex,
                                 unsigned* percent)
{
    if (destination == nullptr || delivered == nullptr)
        return kObjNullArgument;
    std::memset(destination, 0, wanted);
    *delivered = 0;
    // Taken before copying: 1100 of 1500 bytes consumed reports 73. An empty track reports 100,
    // which avoids a division by zero.
    if (percent != nullptr)
        *percent = totalSize_ == 0 ? 100 : unsigned(consumed_ * 100 / totalSize_);
    uint32_t done = 0;
    // Each copy is bounded by the end of the cluster, the end of the part and the request. The end
    // of the track is no error: the call returns 0 with fewer bytes, and later calls deliver 0.
    while (done < wanted) {
        if (partLeft_ == 0) {
            if (readPart_ + 1 >= parts_.size())
                break;
            // The rest of the read half belongs to the finished part, unless the half already holds
            // the next part's first cluster.
            if (full_[readHalf_] && halfPart_[readHalf_] == readPart_) {
                full_[readHalf_] = false;
                readHalf_ ^= 1;
            }
            ++readPart_;
            partLeft_ = parts_[readPart_].size;
            // Filling began at the cluster boundary below the part's offset, so its audio starts
            // this far into the half, the same value OpenPart works out.
            readPosition_ = parts_[readPart_].offset % cluster_;
            continue;
        }
        if (uint32_t rc = Fill()) {
            *delivered = done;
            return rc;
        }
        // Bytes are handed out only from a half filled for the part being consumed.
        if (!full_[readHalf_] || halfPart_[readHalf_] != readPart_) {
            *delivered = done;
            return kObjReadFailed;
        }
        const uint64_t available = std::min<uint64_t>(cluster_ - readPosition_, partLeft_);
        const uint32_t n = uint32_t(std::min<uint64_t>(available, wanted - done));
        std::memcpy(destination + done, buffer_.data() + size_t(readHalf_) * cluster_ + readPosition_, n);
        // An index into the arrays given to Open, not a file number. It stays untouched when the
        // call delivers nothing.
        if (partIndex != nullptr)
            *partIndex = halfPart_[readHalf_];
        readPosition_ += n;
        partLeft_ -= n;
        consumed_ += n;
        done += n;
        // Frees the half for the next Fill. If the part ends exactly here, the read half has
        // already switched, which is why the part change above compares halfPart_ before releasing
        // one.
        if (readPosition_ >= cluster_) {
            full_[readHalf_] = false;
            readHalf_ ^= 1;
            readPosition_ = 0;
        }
    }
    *delivered = done;
    return 0;
}

PictureObjectReader::~PictureObjectReader()
{
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

uint32_t PictureObjectReader::Open(unsigned drive, unsigned number, std::unique_ptr<PictureObjectReader>* out)
{
    if (out == nullptr)
        return kObjNullArgument;
    // The value is not used further; the query only turns away a volume that does not answer.
    uint32_t cluster = 0;
    if (!ClusterSize(drive, &cluster))
        return kObjNoClusterSize;
    std::string path = PictureObjectPath(drive, number, "JPG");
    uint64_t size = 0;
    // The JPG file takes precedence; SP1 is tried only when there is none.
    if (!FileSizeOf(path, &size)) {
        path = PictureObjectPath(drive, number, "SP1");
        HANDLE sp1 = OpenForReading(path);
        if (sp1 == INVALID_HANDLE_VALUE)
            return kObjPartMissing;
        uint8_t lead[kSp1MaxLinkLength];
        DWORD got = 0;
        const BOOL ok = ReadFile(sp1, lead, sizeof lead, &got, nullptr);
        // Closed before the file may be opened again below: an SP1 that is no link is itself
        // delivered, from its first byte.
        CloseHandle(sp1);
        Sp1Header header;
        if (!ok || ParseSp1Header(lead, got, &header) != 0)
            return kObjPartMissing;
        if (header.isLink) {
            // Only a file of the card's own SD_AUDIO folder is followed.
            std::string name;
            // leadingLength counts the header as well. It must exceed the header size, or the
            // subtraction would leave no name or wrap, and must lie within the bytes actually
            // read.
            if (header.leadingLength <= kSp1HeaderSize || header.leadingLength > got ||
                !Sp1LinkTarget(lead + kSp1HeaderSize, header.leadingLength - kSp1HeaderSize, &name))
                return kObjPartMissing;
            path = std::string(1, char('@' + drive)) + ":\\SD_AUDIO\\" + name;
        }
        if (!FileSizeOf(path, &size))
            return kObjPartMissing;
    }
    std::unique_ptr<PictureObjectReader> reader(new (std::nothrow) PictureObjectReader);
    if (!reader)
        return kObjOutOfMemory;
    reader->file_ = OpenForReading(path);
    if (reader->file_ == INVALID_HANDLE_VALUE)
        return kObjPartMissing;
    if (!SeekTo(reader->file_, 0))
        return kObjSeekFailed;
    reader->size_ = size;
    *out = std::move(reader);
    return 0;
}

uint32_t PictureObjectReader::Read(uint32_t wanted, uint32_t* delivered, uint8_t* destination)
{
    if (delivered == nullptr || destination == nullptr)
        return kObjNullArgument;
    *delivered = 0;
    // A file of 70000 bytes read in requests of 32768 gives 32768, 32768 and 4464 bytes, then
    // kObjReadFailed. A request for 0 bytes fails the same way.
    const uint32_t n = uint32_t(std::min<uint64_t>(wanted, size_ - done_));
    DWORD got = 0;
    if (n == 0 || !ReadFile(file_, destination, n, &got, nullptr) || got == 0)
        return kObjReadFailed;
    done_ += got;
    *delivered = got;
    return 0;
}

unsigned CommitTemporaryFiles(unsigned drive, unsigned count, const uint16_t* numbers)
{
    unsigned failed = 0;
    for (unsigned i = 1; i <= count; ++i) {
        const std::string aob = AudioObjectPath(drive, numbers[i - 1]);
        const std::string tmp = TemporaryObjectPath(drive, i);
        uint64_t size = 0;
        // MoveFileA does not replace an existing file, so the old object has to be removed before
        // the rename.
        if (FileSizeOf(aob, &size))
            RemoveWritable(aob);
        if (!MoveFileA(tmp.c_str(), aob.c_str())) {
            ++failed;
            continue;
        }
        // The file already has its final name here, but counts as failed without its attributes.
        // The `continue` above keeps one file from being counted twice.
        if (!SetFileAttributesA(aob.c_str(), kCardFileAttributes))
            ++failed;
    }
    return failed;
}

void DeleteAudioObjects(unsigned drive, unsigned count, const uint16_t* numbers)
{
    for (unsigned i = 0; i < count; ++i)
        RemoveWritable(AudioObjectPath(drive, numbers[i]));
}

bool RemoveTemporaryFiles(unsigned drive)
{
    const std::string folder = std::string(1, char('@' + drive)) + ":\\SD_AUDIO\\";
    // Names are collected first and deleted after the search is closed, so deleting does not
    // disturb the enumeration.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "TMP???.SA1").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return true;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    for (const std::string& name : names) {
        const std::string path = folder + name;
        // The first file that resists ends the run, leaving the ones after it in place.
        if (!SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) || !DeleteFileA(path.c_str()))
            return false;
    }
    return true;
}

} // namespace sdaudio
