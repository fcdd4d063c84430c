// A removable folder volume that reports another file system in its volume information (a card
// formatted FAT32 or NTFS, which the layer's own card volumes do not serve).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/directory_volume.h"

namespace test_support {

// Wraps a directory volume, made as a removable drive over a host folder, and answers Information
// with a file system name chosen by the caller. The other calls go to the inner volume with their
// arguments and results unchanged, so files, attributes and space are the ones it serves. The name
// is only reported: nothing here makes paths, sizes or attributes follow that file system's rules.
class ReportedFileSystemVolume : public platform::files::Volume {
public:
    ReportedFileSystemVolume(const std::string& hostRoot, std::string fileSystem)
        : inner_(platform::files::MakeDirectoryVolume(hostRoot, DRIVE_REMOVABLE)), fileSystem_(std::move(fileSystem))
    {
    }
    UINT DriveType() const override { return inner_->DriveType(); }
    DWORD Open(const std::string& path, const platform::files::OpenRequest& request,
               std::shared_ptr<platform::files::FileObject>* file, bool* created) override
    {
        return inner_->Open(path, request, file, created);
    }
    DWORD Stat(const std::string& path, platform::files::FileInfo* info) override { return inner_->Stat(path, info); }
    DWORD SetAttributes(const std::string& path, DWORD attributes) override
    {
        return inner_->SetAttributes(path, attributes);
    }
    DWORD Delete(const std::string& path) override { return inner_->Delete(path); }
    DWORD Rename(const std::string& from, const std::string& to, bool replace) override
    {
        return inner_->Rename(from, to, replace);
    }
    DWORD CreateDirectory(const std::string& path) override { return inner_->CreateDirectory(path); }
    DWORD RemoveDirectory(const std::string& path) override { return inner_->RemoveDirectory(path); }
    DWORD List(const std::string& directory, std::vector<platform::files::FileInfo>* entries) override
    {
        return inner_->List(directory, entries);
    }
    DWORD Space(platform::files::SpaceInfo* space) override { return inner_->Space(space); }
    DWORD Information(platform::files::VolumeInfo* info) override
    {
        // The inner call comes first so that whatever name it sets is replaced. The name goes in
        // whatever the result is, so a caller must still check the returned code.
        const DWORD result = inner_->Information(info);
        info->fileSystem = fileSystem_;
        return result;
    }

private:
    std::shared_ptr<platform::files::Volume> inner_;
    std::string fileSystem_;
};

}  // namespace test_support
