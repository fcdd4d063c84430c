/*
 * Reads and writes whole files through POSIX descriptors. A write goes to a temporary file that is
 * flushed, closed and then renamed over the target, after which the folder is flushed too; a read
 * collects blocks until the end of the file or the size limit.
 */
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform::files {

namespace {

// Repeats after short writes and interrupted calls until all bytes are out. A write of zero bytes
// counts as failure, since retrying it could loop forever.
bool WriteAllBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, unsigned mode)
{
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        return false;
    // One temporary name per process: writers in two processes never share one.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return false;
    // The contents must be on disk before the rename, or a crash could leave the new name on
    // incomplete data.
    bool written = WriteAllBytes(fd, bytes) && fsync(fd) == 0;
    // close stands first so that the descriptor is released even when writing failed.
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // The file is already replaced here, so a failure to open or flush the folder doesn't change
    // the result.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Checked before appending, so the string never grows past maxBytes. A file of exactly
        // maxBytes is accepted; one byte more fails.
        if (got < 0 || bytes.size() + static_cast<size_t>(got) > maxBytes) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

}  // namespace platform::files
