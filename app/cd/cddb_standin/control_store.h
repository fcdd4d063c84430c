// The stand-in control's own storage: its options and its registered user, kept in a text file beside its
// disc database folder and read back at the next start, as the real control keeps them in its own place
// apart from the program's settings. The file is outside input: anything but a file of this form, whole,
// reads as a fresh installation.
//   orvella-cddb-control 1
//   timeoutMs=45000
//   proxyServer=gate%25lan        (texts in UTF-8, with %XX for control bytes and '%')
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/cd/cddb_standin/standin_options.h"

namespace cddb_standin {

struct StoredControl {
    StandInOptions options;
    std::u16string userHandle;
    std::u16string userPassword;
};

// The file of a database folder: "<folder>.control" beside it; empty without a folder.
std::string ControlStorePath(const std::string& databaseFolder);

// Nothing when a text does not hold valid UTF-16.
std::optional<std::string> ControlStoreText(const StoredControl& control);
// Nothing when the text is not a whole, valid store; a key it lacks keeps its fresh value.
std::optional<StoredControl> ParseControlStore(std::string_view text);

// A missing or damaged file gives a fresh installation.
StoredControl LoadControlStore(const std::string& path);
// Replaces the file whole; false when it cannot be written (the old file then stays).
bool SaveControlStore(const std::string& path, const StoredControl& control);

}  // namespace cddb_standin
