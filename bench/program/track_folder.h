// A media folder of many small tracks for the program benchmarks: one content file a track, each holding
// the same short AAC tone, named track00000.sdi, track00001.sdi, ...
#pragma once

#include <string>

namespace programbench {

// Writes `count` tracks into `folder` (made when missing), or keeps the folder when it already holds
// them all (a kept folder from an earlier run). False when a file cannot be written.
bool WriteTrackFolder(const std::string& folder, int count);

// The file name of track `index`.
std::string TrackFileName(int index);

}  // namespace programbench
