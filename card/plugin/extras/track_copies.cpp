// The copies of a track's private files and pictures between the card and the PC. Mode 1 copies all or
// nothing (what was written is removed again), mode 0 as many as it can.
#include "card/plugin/extras/track_copies.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "card/plugin/catalog/slot_call.h"
#include "card/plugin/extras/track_extras.h"
#include "card/plugin/sdaudio/management_functions.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/playlist_operations.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "card/plugin/transfer/file_helpers.h"
#include "card/plugin/transfer/progress_reporter.h"
#include "platform/files/files.h"

namespace cardplug {

ProgressTarget& ExtrasProgress()
{
    static ProgressTarget target;
    return target;
}

namespace {

constexpr uint32_t kPiece = 1024;

// The size of a plain file; false when there is none (a folder counts as none).
bool FileSize(const char* path, uint64_t* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

void DeleteWritable(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

enum class CopyEnd { kDone, kReadFailed, kCreateFailed, kWriteFailed };

// Copies the file `from`, `size` bytes long, in 1024-byte pieces through `write`; `copied` hears the
// bytes done after each piece. A file that does not read to its size counts as a failed read.
template <class Write, class Copied>
CopyEnd CopyInPieces(const std::string& from, uint64_t size, Write write, Copied copied)
{
    OneFileReader reader;
    if (reader.Open(from.c_str()) != 0)
        return CopyEnd::kReadFailed;
    uint8_t piece[kPiece];
    uint64_t done = 0;
    for (;;) {
        uint32_t got = 0;
        const uint32_t rc = reader.Read(kPiece, piece, &got);
        if (rc == kFileNothingRead)
            break;
        if (rc != 0)
            return CopyEnd::kReadFailed;
        if (!write(piece, got))
            return CopyEnd::kWriteFailed;
        done += got;
        copied(done);
    }
    return done == size ? CopyEnd::kDone : CopyEnd::kReadFailed;
}

// Copies `from` into a file made anew at `to` through the layer's streams; the target is removed again
// when the copy fails.
CopyEnd CopyFileInPieces(const std::string& from, uint64_t size, const std::string& to,
                         void (*copied)(uint64_t, void*) = nullptr, void* context = nullptr)
{
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    FILE* out = win_fopen(to.c_str(), "wb");
    if (out == nullptr)
        return CopyEnd::kCreateFailed;
    CopyEnd end = CopyInPieces(
        from, size, [out](const uint8_t* data, uint32_t n) { return std::fwrite(data, 1, n, out) == n; },
        [&](uint64_t done) {
            if (copied != nullptr)
                copied(done, context);
        });
    // A flush or close the target refuses loses the copy as well.
    const bool flushed = std::fflush(out) == 0;
    if (std::fclose(out) != 0 || !flushed) {
        if (end == CopyEnd::kDone)
            end = CopyEnd::kWriteFailed;
    }
    if (end != CopyEnd::kDone)
        DeleteWritable(to);
    return end;
}

bool BadPaths(uint32_t count, const char* const* paths)
{
    if (paths == nullptr)
        return true;
    for (uint32_t i = 0; i < count; ++i) {
        if (paths[i] == nullptr)
            return true;
    }
    return false;
}

// The progress thread of a picture copy, when the host set a callback: 0, or the reporter's failure.
uint32_t StartProgress(std::unique_ptr<ProgressReporter>* out)
{
    const ProgressTarget& target = ExtrasProgress();
    if (target.callback == nullptr)
        return 0;
    return ProgressReporter::Start(target.callback, target.user, 1, 1, 1, out);
}

void StopProgress(std::unique_ptr<ProgressReporter>& progress)
{
    if (progress)
        progress->Stop();
}

// The free space a copy may use (the room the management files' next save needs kept back), or false
// when it cannot be read. A card without that room has none.
bool UsableRoom(unsigned drive, uint64_t* usable, uint64_t* cluster)
{
    uint64_t total = 0;
    const uint32_t rc = CardCapacity(drive, usable, &total, cluster);
    if (rc == 54)
        *usable = 0;
    return rc == 0 || rc == 54;
}

uint64_t Rounded(uint64_t bytes, uint64_t cluster) { return (bytes + cluster - 1) / cluster * cluster; }

std::string PrivateFolder(unsigned drive, const char* below)
{
    return std::string(1, char('@' + drive)) + ":\\private" + below;
}

} // namespace

uint32_t ExportTrackPrivateFile(PD_DeviceInfo* device, uint32_t mode, uint32_t count, const uint32_t* numbers,
                                const char* path)
{
    if (ReaderBusy())
        return kPdBusy;
    if (mode > 1)
        return kPdBadCopyMode;
    if (count == 0)
        return 0;
    if (numbers == nullptr)
        return kPdNoSuchFile;
    if (path == nullptr)
        return kPdNoPcPath;
    SlotCall call(SlotChecks::kDeviceToRead, device);
    if (call.Result() != 0)
        return call.Result();
    if (const uint32_t rc = call.LockCard())
        return rc;
    std::string last;
    uint64_t lastSize = 0;
    uint32_t present = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string file = numbers[i] >= 1 && numbers[i] <= 999 ? PrivateFilePath(call.Drive(), numbers[i]) : "";
        uint64_t size = 0;
        if (!file.empty() && FileSize(file.c_str(), &size)) {
            ++present;
            last = file;
            lastSize = size;
        }
    }
    if (present == 0)
        return kPdNothingToCopy;
    if (mode == 1 && present < count)
        return kPdSomeFilesMissing;
    switch (CopyFileInPieces(last, lastSize, path)) {
    case CopyEnd::kDone:
        break;
    case CopyEnd::kReadFailed:
        return kPdSaveFailed; // the card file could not be read
    case CopyEnd::kCreateFailed:
    case CopyEnd::kWriteFailed:
        return kPdPcFileFailed;
    }
    return present == count ? 0u : kPdSomeFilesMissing;
}

uint32_t ImportTrackPrivateFile(PD_Handle track, uint32_t mode, const char* path)
{
    if (ReaderBusy())
        return kPdBusy;
    if (mode > 1)
        return kPdBadCopyMode;
    if (path == nullptr)
        return 0;
    sdaudio::SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kDeviceAnyState, track, &t);
    if (call.Result() != 0)
        return call.Result();
    uint64_t size = 0;
    if (!FileSize(path, &size))
        return kPdNothingToCopy;
    if (const uint32_t rc = call.LockCard())
        return rc;
    std::vector<uint16_t> parts;
    if (sdaudio::TrackParts(call.Info(), t, &parts) != sdaudio::kSdOk || parts.empty())
        return kPdBadDevice;
    const unsigned drive = call.Drive();
    uint64_t usable = 0, cluster = 0;
    if (!UsableRoom(drive, &usable, &cluster))
        return kPdSaveFailed;
    const uint64_t copy = Rounded(size, cluster);
    if (usable < copy * (mode == 1 ? parts.size() : 1))
        return kPdNoRoom;
    if (GetFileAttributesA(PrivateFolder(drive, "\\TALVERON\\QUOR\\V1.0").c_str()) == INVALID_FILE_ATTRIBUTES) {
        for (const char* below : {"", "\\TALVERON", "\\TALVERON\\QUOR", "\\TALVERON\\QUOR\\V1.0"})
            CreateDirectoryA(PrivateFolder(drive, below).c_str(), nullptr);
    }
    const std::string first = PrivateFilePath(drive, parts[0]);
    switch (CopyFileInPieces(path, size, first)) {
    case CopyEnd::kDone:
        break;
    case CopyEnd::kReadFailed:
    case CopyEnd::kCreateFailed:
        return kPdPcFileFailed;
    case CopyEnd::kWriteFailed:
        return kPdSaveFailed;
    }
    // Every further part gets a copy of the first part's file, while the card has room for one.
    std::vector<std::string> written{first};
    uint32_t result = 0;
    for (size_t k = 1; k < parts.size() && result == 0; ++k) {
        if (!UsableRoom(drive, &usable, &cluster) || usable < copy) {
            result = kPdNotAllStored;
            break;
        }
        const std::string copyPath = PrivateFilePath(drive, parts[k]);
        if (CopyFileInPieces(first, size, copyPath) != CopyEnd::kDone)
            result = kPdSaveFailed;
        else
            written.push_back(copyPath);
    }
    if (result != 0 && mode == 1) {
        for (const std::string& file : written)
            DeleteWritable(file);
    }
    return result;
}

namespace {

// The copies of ExportTrackPictures report the bytes done as a share of all pictures' bytes.
struct PictureProgress {
    ProgressReporter* reporter = nullptr;
    uint64_t before = 0; // bytes of the pictures copied before this one
    uint64_t total = 0;
    unsigned scale = 100;
    static void Copied(uint64_t done, void* self)
    {
        auto* p = static_cast<PictureProgress*>(self);
        if (p->reporter != nullptr && p->total > 0)
            p->reporter->PhaseDone(unsigned((p->before + done) * p->scale / p->total));
    }
};

} // namespace

uint32_t ExportTrackPictures(PD_DeviceInfo* device, uint32_t mode, uint32_t count, const PD_PictureRecord* pictures,
                             const char* const* paths)
{
    if (ReaderBusy())
        return kPdBusy;
    if (mode > 1)
        return kPdBadCopyMode;
    if (count == 0)
        return 0;
    if (pictures == nullptr)
        return kPdNoPictureRecords;
    if (BadPaths(count, paths))
        return kPdNoPcPath;
    SlotCall call(SlotChecks::kDeviceToRead, device);
    if (call.Result() != 0)
        return call.Result();
    if (const uint32_t rc = call.LockCard())
        return rc;
    std::vector<uint64_t> sizes(count, 0);
    std::vector<bool> present(count, false);
    uint32_t found = 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = pictures[i].words[0];
        present[i] = n >= 1 && n <= 999 &&
                     FileSize(sdaudio::PictureObjectPath(call.Drive(), n, "JPG").c_str(), &sizes[i]);
        found += present[i] ? 1 : 0;
        total += sizes[i];
    }
    if (found == 0 || (mode == 1 && found < count))
        return kPdPicturesMissing;
    std::unique_ptr<ProgressReporter> progress;
    if (const uint32_t rc = StartProgress(&progress))
        return rc;
    PictureProgress share{progress.get(), 0, total, 100};
    std::vector<uint32_t> written;
    bool failed = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!present[i])
            continue;
        const std::string from = sdaudio::PictureObjectPath(call.Drive(), pictures[i].words[0], "JPG");
        if (CopyFileInPieces(from, sizes[i], paths[i], &PictureProgress::Copied, &share) == CopyEnd::kDone) {
            written.push_back(i);
        } else {
            failed = true;
            if (mode == 1)
                break;
        }
        share.before += sizes[i];
    }
    if (failed && mode == 1) {
        for (uint32_t i : written)
            DeleteFileA(paths[i]);
    }
    StopProgress(progress);
    // A picture that could not be copied is reported as well as one that was missing.
    return found == count && !failed ? 0u : kPdPicturesMissing;
}

namespace {

// One distinct PC file of AddTrackPictures.
struct PictureFile {
    const char* path = nullptr;
    uint64_t size = 0;       // 0 when the file is missing or empty
    const PD_PictureRecord* record = nullptr; // its first occurrence's display fields
    uint16_t number = 0;     // the new picture number, 0 when it got none
    bool copied = false;
    void* picture = nullptr; // the registered picture
};

// Writes one PC file as a card picture with the buffered writer (whole clusters, hidden and read-only at
// the end): kDone, kReadFailed (the PC file) or kWriteFailed (the card). A failed card file is removed.
CopyEnd WritePicture(unsigned drive, const PictureFile& file, PictureProgress* share)
{
    const std::string target = sdaudio::PictureObjectPath(drive, file.number, "JPG");
    std::unique_ptr<BufferedFileWriter> writer;
    if (BufferedFileWriter::Open(target.c_str(), nullptr, file.size, &writer) != 0)
        return CopyEnd::kCreateFailed;
    CopyEnd end = CopyInPieces(
        file.path, file.size,
        [&writer](const uint8_t* data, uint32_t n) { return BufferedWrite(writer.get(), data, n) == 0; },
        [share](uint64_t done) { PictureProgress::Copied(done, share); });
    if (BufferedClose(std::move(writer)) != 0 && end == CopyEnd::kDone)
        end = CopyEnd::kWriteFailed;
    if (end != CopyEnd::kDone)
        DeletePictureFiles(drive, file.number);
    return end;
}

// Takes pictures registered by this call out again: their slots on the track, their entries in the
// picture manager and their files.
void UndoPictures(sdaudio::CSdAudioInfo* info, sdaudio::SdTrackHandle* track, unsigned slotsBefore,
                  const std::vector<PictureFile>& files, unsigned drive)
{
    uint32_t slots = 0;
    sdaudio::SDA_GetPictureCount(track, &slots);
    while (slots > slotsBefore) {
        void* slot = nullptr;
        if (sdaudio::SDA_GetPictureSlot(track, slots - 1, &slot) != 0 || sdaudio::SDA_DetachPicture(track, slot) != 0)
            break;
        --slots;
    }
    for (const PictureFile& f : files) {
        if (!f.copied)
            continue;
        void* picture = nullptr;
        uint32_t uses = 0;
        if (sdaudio::SDA_GetPicture(info, f.number, &picture) == 0 && sdaudio::SDA_GetPictureUses(picture, &uses) == 0 &&
            uses == 0)
            sdaudio::SDA_DeletePicture(info, picture);
        DeletePictureFiles(drive, f.number);
    }
}

} // namespace

uint32_t AddTrackPictures(PD_Handle track, uint32_t mode, uint32_t count, const PD_PictureRecord* pictures,
                          const char* const* paths)
{
    if (ReaderBusy())
        return kPdBusy;
    if (mode > 1)
        return kPdBadCopyMode;
    if (count == 0)
        return 0;
    if (count > 20)
        return kPdTooManyPictures;
    if (pictures == nullptr)
        return kPdNoPictureRecords;
    if (BadPaths(count, paths))
        return kPdNoPcPath;
    sdaudio::SdTrackHandle* t = nullptr;
    SlotCall call(SlotChecks::kDevice, track, &t);
    if (call.Result() != 0)
        return call.Result();
    // The distinct files (byte-wise equal paths are one picture, stored once and shared), and which
    // distinct file each record names.
    std::vector<PictureFile> files;
    std::vector<size_t> fileOf(count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t k = 0;
        while (k < files.size() && std::strcmp(files[k].path, paths[i]) != 0)
            ++k;
        if (k == files.size()) {
            PictureFile f;
            f.path = paths[i];
            f.record = &pictures[i];
            if (!FileSize(paths[i], &f.size))
                f.size = 0;
            files.push_back(f);
        }
        fileOf[i] = k;
    }
    if (const uint32_t rc = call.LockCard())
        return rc;
    const unsigned drive = call.Drive();
    uint64_t usable = 0, cluster = 0, total = 0;
    uint64_t totalCard = 0;
    const uint32_t room = CardCapacity(drive, &usable, &totalCard, &cluster);
    if (room == 54)
        return kPdNoRoom;
    if (room != 0)
        return kPdSaveFailed;
    uint64_t rounded = 0;
    for (const PictureFile& f : files) {
        rounded += Rounded(f.size, cluster);
        total += f.size;
    }
    const bool fits = rounded <= usable;
    if (mode == 1 && !fits)
        return kPdNotAllStored;
    std::vector<uint16_t> parts;
    if (sdaudio::TrackParts(call.Info(), t, &parts) != sdaudio::kSdOk)
        return kPdBadDevice;
    // A file that is missing or empty cannot become a picture: all or nothing refuses it before writing.
    unsigned wanted = 0;
    for (const PictureFile& f : files)
        wanted += f.size > 0 ? 1 : 0;
    if (mode == 1 && wanted < files.size())
        return kPdPcFileFailed;
    std::vector<uint16_t> numbers;
    sdaudio::FreePictureNumbers(call.Info(), wanted, &numbers);
    if (numbers.size() < wanted && (mode == 1 || numbers.empty()))
        return kPdNotAllStored;
    bool skipped = numbers.size() < files.size();
    for (size_t k = 0, next = 0; k < files.size() && next < numbers.size(); ++k) {
        if (files[k].size > 0)
            files[k].number = numbers[next++];
    }

    std::unique_ptr<ProgressReporter> progress;
    if (const uint32_t rc = StartProgress(&progress))
        return rc;
    PictureProgress share{progress.get(), 0, total, 60};
    for (PictureFile& f : files) {
        if (f.number == 0)
            continue;
        CopyEnd end = CopyEnd::kDone;
        if (!UsableRoom(drive, &usable, &cluster) || usable < Rounded(f.size, cluster))
            end = CopyEnd::kCreateFailed;
        else
            end = WritePicture(drive, f, &share);
        share.before += f.size;
        if (end == CopyEnd::kDone) {
            f.copied = true;
            continue;
        }
        skipped = true;
        if (mode == 1) {
            for (const PictureFile& done : files) {
                if (done.copied)
                    DeletePictureFiles(drive, done.number);
            }
            StopProgress(progress);
            return end == CopyEnd::kWriteFailed ? kPdSaveFailed : kPdPcFileFailed;
        }
        break; // mode 0 keeps what was copied before
    }

    // Registers the copied pictures and gives the track one slot per record whose file was copied.
    uint32_t slotsBefore = 0;
    sdaudio::SDA_GetPictureCount(t, &slotsBefore);
    for (PictureFile& f : files) {
        if (!f.copied)
            continue;
        const PD_PictureRecord& r = *f.record;
        if (sdaudio::SDA_AddPicture(call.Info(), f.number, r.words[1], r.words[2], r.words[3], r.words[4],
                                    uint32_t(f.size), sdaudio::kPictureFile, &f.picture) != 0) {
            f.picture = nullptr;
            skipped = true;
        }
    }
    bool refused = false;
    for (uint32_t i = 0; i < count && !refused; ++i) {
        PictureFile& f = files[fileOf[i]];
        if (f.picture == nullptr)
            continue;
        if (sdaudio::SDA_AttachPicture(t, f.picture) != 0) {
            skipped = true;
            refused = mode == 1;
        }
    }
    if (refused) {
        UndoPictures(call.Info(), t, slotsBefore, files, drive);
        StopProgress(progress);
        return kPdNotAllStored;
    }
    // Copied pictures no slot took are of no track: they leave the card again.
    for (PictureFile& f : files) {
        uint32_t uses = 0;
        if (!f.copied || (f.picture != nullptr && sdaudio::SDA_GetPictureUses(f.picture, &uses) == 0 && uses > 0))
            continue;
        if (f.picture != nullptr)
            sdaudio::SDA_DeletePicture(call.Info(), f.picture);
        DeletePictureFiles(drive, f.number);
        f.copied = false;
    }
    const uint32_t saved = call.Save();
    StopProgress(progress);
    if (saved != 0)
        return saved;
    return fits && !skipped ? 0u : kPdNotAllStored;
}

} // namespace cardplug
