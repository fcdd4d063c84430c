// The file steps of playlist and track editing: a new file is written under a unique name beside the one
// it replaces and then moved into place, so that a failure at any step leaves the old file as it was.
#pragma once

#include <string>

#include "platform/win32.h"

namespace editing_files {

// The folder part of a path, without its last separator ("" when there is none).
std::string FolderOf(const std::string& path);

// A new empty file with a unique name in `folder`, for writing; "" when none can be made.
std::string MakeFileBeside(const std::string& folder);

// True when `name` can be a file name in a folder: not empty, no separators, none of : * ? " < > | and no
// control characters (trail bytes of double-byte characters are not read as characters), not "." or "..".
bool IsPlainFileName(const std::string& name);

// True when the two paths name the same file to the file system (letters compared without case).
bool SamePath(const std::string& a, const std::string& b);

// `written` replaces `target` in one step, and `target` keeps its creation time. On failure `written` is
// deleted and `target` is untouched.
bool ReplaceKeepingCreation(const std::string& written, const std::string& target);

// The creation time of an existing file; false when it cannot be read.
bool ReadCreationTime(const std::string& path, FILETIME* created);
// Gives an existing file that creation time (for a file replaced by one written beside it).
void SetCreationTime(const std::string& path, const FILETIME& created);

}  // namespace editing_files
