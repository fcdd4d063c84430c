/*
 * Answers the card file calls from a map of case-folded paths to bytes, attributes and a time.
 * WriteNewFile checks the read-only flag and the free space, then stores through Put, which makes
 * no checks and can therefore set up any starting state. freeBytes is a budget that WriteNewFile
 * draws on and Remove pays back, so a test can set it low to get a full card. A read-only file
 * refuses overwriting and removal until SetAttributes clears the flag, but it can still be
 * renamed.
 */
#include "tests/card_plugin/memory_card_files.h"

#include <algorithm>
#include <cstring>

#include "card/plugin/sdaudio/sd_audio_errors.h"

namespace sdaudio {

std::string MemoryCardFiles::Key(const std::string& path)
{
    std::string key = path;
    // Only a to z are folded, whatever the locale; other bytes stay as they are.
    std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    return key;
}

void MemoryCardFiles::Put(const std::string& path, std::vector<uint8_t> bytes)
{
    // The clock is raised before use, so the first file gets time 2, distinct from the 0 that
    // ModificationTime returns for a missing file.
    files_[Key(path)] = File{std::move(bytes), kAttrNormal, ++clock_};
}

const MemoryCardFiles::File* MemoryCardFiles::Find(const std::string& path) const
{
    auto it = files_.find(Key(path));
    return it == files_.end() ? nullptr : &it->second;
}

int MemoryCardFiles::ReadFile(const std::string& path, uint8_t* buffer, size_t capacity, size_t* bytesRead)
{
    const File* f = Find(path);
    if (f == nullptr)
        return kSdNoFile;
    // A short buffer is no error: with 1000 bytes stored and a capacity of 512, the first 512 are
    // copied and kSdOk is returned.
    const size_t n = std::min(capacity, f->bytes.size());
    if (n != 0)
        std::memcpy(buffer, f->bytes.data(), n);
    *bytesRead = n;
    return kSdOk;
}

int MemoryCardFiles::WriteNewFile(const std::string& path, const uint8_t* data, size_t size)
{
    const File* f = Find(path);
    if (f != nullptr && (f->attributes & kAttrReadOnly))
        return kSdOpenFailed;
    if (size > freeBytes)
        return kSdCardFull;
    freeBytes -= size;
    Put(path, std::vector<uint8_t>(data, data + size));
    return kSdOk;
}

bool MemoryCardFiles::Exists(const std::string& path) { return Find(path) != nullptr; }

bool MemoryCardFiles::FileSize(const std::string& path, uint64_t* size)
{
    const File* f = Find(path);
    if (f == nullptr)
        return false;
    *size = f->bytes.size();
    return true;
}

bool MemoryCardFiles::SetAttributes(const std::string& path, uint32_t attributes)
{
    auto it = files_.find(Key(path));
    if (it == files_.end())
        return false;
    it->second.attributes = attributes;
    return true;
}

bool MemoryCardFiles::Rename(const std::string& from, const std::string& to)
{
    auto it = files_.find(Key(from));
    // An existing target is never replaced, and a new name that differs only in case counts as
    // existing.
    if (it == files_.end() || files_.count(Key(to)) != 0)
        return false;
    // The file is moved out before erase destroys its entry; its attributes and time go with it to
    // the new name.
    File f = std::move(it->second);
    files_.erase(it);
    files_[Key(to)] = std::move(f);
    return true;
}

bool MemoryCardFiles::Remove(const std::string& path)
{
    auto it = files_.find(Key(path));
    if (it == files_.end() || (it->second.attributes & kAttrReadOnly))
        return false;
    freeBytes += it->second.bytes.size();
    files_.erase(it);
    return true;
}

bool MemoryCardFiles::FreeSpace(const std::string&, uint64_t* free, uint64_t* cluster)
{
    *free = freeBytes;
    *cluster = clusterBytes;
    return true;
}

uint32_t MemoryCardFiles::ModificationTime(const std::string& path)
{
    const File* f = Find(path);
    return f == nullptr ? 0 : f->time;
}

} // namespace sdaudio
