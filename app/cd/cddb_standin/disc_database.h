// A local CDDB disc database: a folder of category folders, each holding one xmcd record per disc named by
// its disc id in eight lower-case hexadecimal digits.
#pragma once

#include <string>
#include <vector>

#include "app/cd/cddb/cd_audio_device.h"
#include "app/cd/cddb_standin/xmcd.h"

namespace cddb_standin {

struct DiscMatch {
    std::string category;
    std::string idText;  // the record's file name
    XmcdDisc disc;
};

enum class LookupResult { kFound, kNoDatabase, kDamagedRecord };

class DiscDatabase {
public:
    explicit DiscDatabase(std::string folder) : folder_(std::move(folder)) {}

    // Exact: the record named by the disc's id whose track offsets are the disc's. Fuzzy: records of the
    // same track count and about the same length whose offsets each lie within two seconds of the disc's.
    // A record that exists but cannot be read gives kDamagedRecord with its path in *damaged.
    LookupResult Find(const cddb::DiscToc& toc, bool fuzzy, std::vector<DiscMatch>* matches,
                      std::string* damaged) const;
    // The record of a category and id; false when there is none or it cannot be read.
    bool Load(const std::string& category, const std::string& idText, DiscMatch* match) const;

private:
    std::string folder_;
};

}  // namespace cddb_standin
