// An output file of a command-line program that appears whole or not at all: it is written under a
// temporary name beside the target, renamed over the target by Commit, and removed when the object ends
// uncommitted, so that a failed run leaves neither a cut file nor a changed old one. A target that exists
// and is no regular file (a device, a pipe) is written in place: there is nothing to rename over it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the file for writing (and reading back, for headers filled in at the end). False with a reason.
    bool Open(const std::string& target, std::string* error)
    {
        Abandon();
        target_ = target;
        struct stat existing {};
        if (stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
            return Failed("is a folder", error);
        if (stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
            file_ = std::fopen(target.c_str(), "w+b");
            return file_ != nullptr || Failed(std::strerror(errno), error);
        }
        std::vector<char> name(target.begin(), target.end());
        const char suffix[] = ".part-XXXXXX";
        name.insert(name.end(), suffix, suffix + sizeof suffix);
        const int fd = mkstemp(name.data());
        if (fd < 0)
            return Failed(std::strerror(errno), error);
        temporary_ = name.data();
        // mkstemp makes the file private; an output gets the permissions a plain create would give it.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file_ = fdopen(fd, "w+b");
        if (file_ == nullptr) {
            const int cause = errno;
            close(fd);
            Abandon();
            return Failed(std::strerror(cause), error);
        }
        return true;
    }

    std::FILE* get() const { return file_; }
    const std::string& target() const { return target_; }

    // Writes what is buffered, closes the file and puts it in the target's place. False with a reason (the
    // file is then removed).
    bool Commit(std::string* error)
    {
        if (file_ == nullptr)
            return Failed("was not opened", error);
        const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
        const int writeError = errno;
        const bool closed = std::fclose(file_) == 0;
        const int closeError = errno;
        file_ = nullptr;
        if (!written || !closed) {
            Abandon();
            return Failed(std::strerror(!written ? writeError : closeError), error);
        }
        if (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            const int cause = errno;
            Abandon();
            return Failed(std::strerror(cause), error);
        }
        temporary_.clear();
        return true;
    }

    // Closes and removes an uncommitted file.
    void Abandon()
    {
        if (file_ != nullptr)
            std::fclose(file_);
        file_ = nullptr;
        if (!temporary_.empty())
            std::remove(temporary_.c_str());
        temporary_.clear();
    }

private:
    bool Failed(const char* cause, std::string* error) const
    {
        if (error != nullptr)
            *error = "cannot write " + target_ + ": " + cause;
        return false;
    }

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
};
