/*
 * Finds records for a disc's table of contents in a folder tree. Find computes the disc id, uses
 * it to pick record files by name in the category folders, parses these and keeps those whose
 * track offsets agree. Load goes straight to one record by category and name, the two strings that
 * a match carries. The object holds just the folder path, so a call sees the files as they are
 * then.
 */
#include "app/cd/cddb_standin/disc_database.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/cd/cddb_standin/disc_id.h"

namespace cddb_standin {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFuzzyFrames = 150;   // two seconds
constexpr uint32_t kFuzzySeconds = 2;
constexpr uintmax_t kMaxRecordBytes = 1 << 20;

std::string IdText(uint32_t id)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

// The size is checked before the file is read into memory, and *disc changes only after a
// successful parse.
bool ReadRecord(const fs::path& path, XmcdDisc* disc)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxRecordBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return false;
    auto parsed = ParseXmcd(bytes);
    if (!parsed)
        return false;
    *disc = std::move(*parsed);
    return true;
}

bool OffsetsMatch(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t tolerance)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Subtracts the smaller from the larger, as the unsigned difference would wrap otherwise.
        // With a tolerance of 150, offsets 1000 and 1150 agree, 1000 and 1151 do not.
        const uint32_t difference = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        if (difference > tolerance)
            return false;
    }
    return true;
}

std::vector<fs::path> Categories(const fs::path& root)
{
    std::vector<fs::path> categories;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error))
            categories.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the matches a repeatable order.
    std::sort(categories.begin(), categories.end());
    return categories;
}

}  // namespace

// kFound says that the search ran to its end; *matches may still be empty. A damaged record stops
// it at once, leaving matches found earlier in *matches.
LookupResult DiscDatabase::Find(const cddb::DiscToc& toc, bool fuzzy, std::vector<DiscMatch>* matches,
                                std::string* damaged) const
{
    matches->clear();
    std::error_code error;
    if (folder_.empty() || !fs::is_directory(folder_, error))
        return LookupResult::kNoDatabase;
    const uint32_t id = CddbDiscId(toc);
    for (const fs::path& category : Categories(folder_)) {
        std::vector<std::string> names;
        if (!fuzzy) {
            if (fs::exists(category / IdText(id), error))
                names.push_back(IdText(id));
        } else {
            // Same track count, and a length within two seconds: the low 24 bits of the id.
            const uint32_t seconds = (id >> 8) & 0xFFFF;
            for (fs::directory_iterator it(category, error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                unsigned long other = 0;
                char* stop = nullptr;
                if (name.size() != 8)
                    continue;
                other = std::strtoul(name.c_str(), &stop, 16);
                // For 3e02a00a the low byte 0a means 10 tracks and the middle 02a0 is 672 seconds.
                // The top byte is not compared, so names that differ there still qualify.
                if (stop != name.c_str() + 8 || (other & 0xFF) != (id & 0xFF))
                    continue;
                const uint32_t otherSeconds = static_cast<uint32_t>((other >> 8) & 0xFFFF);
                if ((otherSeconds > seconds ? otherSeconds - seconds : seconds - otherSeconds) <= kFuzzySeconds)
                    names.push_back(name);
            }
            std::sort(names.begin(), names.end());
        }
        for (const std::string& name : names) {
            DiscMatch match{category.filename().string(), name, {}};
            if (!ReadRecord(category / name, &match.disc)) {
                *damaged = match.category + "/" + name;
                return LookupResult::kDamagedRecord;
            }
            // The name just narrows the choice; the offsets decide, since different discs can
            // share an id.
            if (OffsetsMatch(match.disc.frameOffsets, toc.trackStarts, fuzzy ? kFuzzyFrames : 0))
                matches->push_back(std::move(match));
        }
    }
    return LookupResult::kFound;
}

bool DiscDatabase::Load(const std::string& category, const std::string& idText, DiscMatch* match) const
{
    // Both parts come from the control's own records, but are checked as names all the same.
    auto plainName = [](const std::string& name) {
        // Without a slash or a dot name, the joined path is exactly one category and one file name
        // under folder_.
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    };
    if (!plainName(category) || !plainName(idText))
        return false;
    match->category = category;
    match->idText = idText;
    return ReadRecord(fs::path(folder_) / category / idText, &match->disc);
}

}  // namespace cddb_standin
