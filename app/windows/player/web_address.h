// The addresses the player opens: the web page and a track's link come from the profile and from the
// content, so only web addresses are opened, each handed over as one argument, never through a shell.
#pragma once

#include <string>

namespace player {

// What opening answers: done, or the program could not be run (ShellExecute's "file not found").
inline constexpr int kOpenDone = 0;
inline constexpr int kOpenNotFound = 2;

// True for an "http://" or "https://" address (scheme in any case) with a host and no blanks or
// control characters.
bool IsWebAddress(const std::string& address);

}  // namespace player
