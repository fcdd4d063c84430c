#include "card/plugin/sdaudio/sd_audio_save.h"

#include <string>
#include <vector>

#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/sd_audio_info.h"

namespace sdaudio {

namespace {

// A kept copy of an old file is needed only when there is no room for backups; the management files
// are small, so anything larger is not one of ours and the save does not go on.
constexpr uint64_t kLargestKeptFile = 4u << 20;

struct ManagedFile {
    const std::string* path = nullptr;
    const std::string* backup = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0; // 0: not written by this save
    uint32_t* time = nullptr;
    bool existed = false;
    uint64_t existingSize = 0;
    bool backedUp = false;          // renamed to its backup name
    bool deleted = false;           // deleted first, its bytes kept in `old`
    bool written = false;           // this save created the file (fully or in part)
    std::vector<uint8_t> old;
};

uint64_t RoundUp(uint64_t size, uint64_t cluster)
{
    return cluster == 0 ? size : (size + cluster - 1) / cluster * cluster;
}

void RemoveFile(CardFiles& files, const std::string& path)
{
    files.SetAttributes(path, kAttrNormal);
    files.Remove(path);
}

// Puts the previous files back after a failed step, so that the card keeps the catalogue it had:
// files this save created go first (which frees their room), then the backups are renamed back or the
// kept copies written again.
void RestorePrevious(CardFiles& files, ManagedFile (&set)[3])
{
    for (ManagedFile& f : set) {
        if (f.written && files.Exists(*f.path))
            RemoveFile(files, *f.path);
    }
    for (int i = 0; i < 3; ++i) {
        ManagedFile& f = set[i];
        if (f.backedUp) {
            if (files.Exists(*f.path))
                RemoveFile(files, *f.path);
            // Without the playlist or track manager back the rest cannot help; the next load takes the
            // backups that are left.
            if (!files.Rename(*f.backup, *f.path) && i < 2)
                return;
        } else if (f.deleted) {
            if (files.WriteNewFile(*f.path, f.old.data(), f.old.size()) == kSdOk)
                files.SetAttributes(*f.path, kCardFileAttributes);
        }
    }
}

using FileSet = ManagedFile[3];

void RemoveStaleBackups(CardFiles& files, FileSet& set)
{
    for (ManagedFile& f : set) {
        if (files.Exists(*f.backup))
            RemoveFile(files, *f.backup);
    }
}

SaveRoom MeasureRoom(CardFiles& files, const std::string& directory, FileSet& set)
{
    uint64_t needed[3];
    uint64_t existing[3];
    for (int i = 0; i < 3; ++i) {
        ManagedFile& f = set[i];
        f.existed = files.Exists(*f.path);
        if (f.existed && !files.FileSize(*f.path, &f.existingSize))
            f.existingSize = 0;
        needed[i] = f.size;
        existing[i] = f.existed ? f.existingSize : 0;
    }
    uint64_t freeBytes = 0;
    uint64_t clusterBytes = 0;
    if (!files.FreeSpace(directory, &freeBytes, &clusterBytes))
        return SaveRoom::BesideBackups;
    return DecideSaveRoom(freeBytes, clusterBytes, needed, existing);
}

// No room for backups: the old files are kept in memory instead, so that a failed write can still put
// them back, and then deleted.
int DeleteOldFiles(CardFiles& files, FileSet& set)
{
    for (ManagedFile& f : set) {
        if (!f.existed)
            continue;
        if (f.existingSize > kLargestKeptFile)
            return kSdCardFull;
        f.old.resize(size_t(f.existingSize));
        size_t got = 0;
        const int rc = files.ReadFile(*f.path, f.old.data(), f.old.size(), &got);
        if (rc != kSdOk)
            return rc == kSdNoFile ? kSdOpenFailed : rc;
        f.old.resize(got);
    }
    for (ManagedFile& f : set) {
        if (!f.existed)
            continue;
        files.SetAttributes(*f.path, kAttrNormal);
        if (!files.Remove(*f.path))
            return kSdWriteFailed;
        f.deleted = true;
    }
    return kSdOk;
}

int MakeBackups(CardFiles& files, FileSet& set)
{
    for (ManagedFile& f : set) {
        if (!f.existed)
            continue;
        if (!files.Rename(*f.path, *f.backup))
            return kSdBackupFailed;
        f.backedUp = true;
    }
    return kSdOk;
}

int WriteNewFiles(CardFiles& files, FileSet& set)
{
    for (ManagedFile& f : set) {
        if (f.size == 0)
            continue;
        files.SetAttributes(*f.path, kAttrNormal);
        f.written = true;
        if (const int rc = files.WriteNewFile(*f.path, f.data, f.size); rc != kSdOk)
            return rc;
        if (!files.SetAttributes(*f.path, kCardFileAttributes))
            return kSdAttributesFailed;
    }
    return kSdOk;
}

// The new files stand whatever happens here: a backup that cannot be removed is noted and removed by
// the next save, and the save has succeeded.
void RemoveBackups(CardFiles& files, FileSet& set, const std::string& pomPath)
{
    for (ManagedFile& f : set) {
        if (!f.backedUp)
            continue;
        files.SetAttributes(*f.backup, kAttrNormal);
        if (!files.Remove(*f.backup) && f.path != &pomPath)
            SetSdAudioLastError(kSdBackupRemoveFailed);
    }
}

} // namespace

SaveRoom DecideSaveRoom(uint64_t freeBytes, uint64_t clusterBytes, const uint64_t needed[3], const uint64_t existing[3])
{
    uint64_t need = 0;
    uint64_t have = 0;
    for (int i = 0; i < 3; ++i) {
        need += RoundUp(needed[i], clusterBytes);
        have += RoundUp(existing[i], clusterBytes);
    }
    if (freeBytes >= need)
        return SaveRoom::BesideBackups;
    if (freeBytes + have < need)
        return SaveRoom::None;
    return SaveRoom::AfterDeletingOld;
}

int SaveSdAudioFiles(CSdAudioInfo* info)
{
    CardFiles& files = *info->files;
    FileSet set;
    set[0].path = &info->plmPath;
    set[0].backup = &info->plbPath;
    set[0].data = info->plm.data();
    set[0].size = PlaylistManagerFileSize(info->plm.data());
    set[0].time = info->times.plm;
    set[1].path = &info->tkmPath;
    set[1].backup = &info->tkbPath;
    set[1].data = info->tkm.data();
    set[1].size = kTkmEntrySize * HighestWrittenEntry(info->tkm.data());
    set[1].time = info->times.tkm;
    set[2].path = &info->pomPath;
    set[2].backup = &info->pobPath;
    set[2].data = info->pom.data();
    set[2].size = PictureCount(info->pom.data()) != 0 ? kPomImageSize : 0;
    set[2].time = info->times.pom;

    RemoveStaleBackups(files, set);
    const SaveRoom room = MeasureRoom(files, info->directory, set);
    if (room == SaveRoom::None)
        return Fail(kSdCardFull);
    int rc = room == SaveRoom::AfterDeletingOld ? DeleteOldFiles(files, set) : MakeBackups(files, set);
    if (rc == kSdOk)
        rc = WriteNewFiles(files, set);
    if (rc != kSdOk) {
        RestorePrevious(files, set);
        return Fail(rc);
    }
    for (ManagedFile& f : set) {
        if (f.time != nullptr)
            *f.time = f.size != 0 ? files.ModificationTime(*f.path) : 0;
    }
    RemoveBackups(files, set, info->pomPath);
    return kSdOk;
}

} // namespace sdaudio
