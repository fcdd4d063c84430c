// Small files of the host's own folders read and written whole: a writer replaces the file through a
// temporary file of its own and a rename, so that a reader (or the next start after a crash) meets either
// the old contents or the new, never a part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

// Writes bytes to a temporary file beside path, flushes it to the disk and renames it over path; the
// folder is made when missing. mode: the permissions of a new file.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// The whole file, or nothing when it is missing, unreadable or longer than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

}  // namespace platform::files
