// The names the file conversion dialog makes: a file row's name (the file name, shortened when long and
// then numbered to stay unique), a playlist name proposed from an album text, and the playing time of a
// file about to be imported. Texts are code page 932; every cut falls on a character boundary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace convert_names {

// True when a name is already in use.
using NameTaken = std::function<bool(const std::string&)>;

// The longest run of whole characters from the start of the text that fits into `maxBytes`.
std::string CutToBytes(const std::string& text, size_t maxBytes);
// The first `maxChars` characters of the text (a double-byte character counts once).
std::string CutToChars(const std::string& text, size_t maxChars);

// A file name without folder and extension, shortened when long: a single-byte name of more than 60
// bytes to its first 6 bytes, a name with double-byte characters of more than 30 characters to the whole
// characters that fit into 6 bytes; a shortened name ends in "~0". *shortened says whether it was.
std::string LimitRowName(const std::string& name, bool* shortened);
// A shortened name made unique against the names taken: while it is taken, its end is replaced by
// "~1", "~2" and so on (the stem cut back on a character boundary to keep the length).
std::string MakeUniqueRowName(std::string candidate, const NameTaken& taken);

// Every single-byte ", *, /, :, <, >, ?, \, | and ~ replaced by a space (trail bytes are left alone).
std::string ReplaceFileNameChars(std::string text);
// The playlist name an album gives: the album, at most 30 characters; while the name is taken, the album
// followed by the full-width minus and a full-width counter from 0, cut so that the whole stays within
// 30 characters.
std::string AlbumPlaylistName(const std::string& album, const NameTaken& taken);

// The playing time in milliseconds of a file row: WAVE rows from their data bytes and format (whole
// seconds), MP3 rows from their audio bytes and bit rate in kbit/s.
int64_t PlayingTimeMs(int kind, uint32_t dataBytes, int bits, int channels, int samplingRate);

}  // namespace convert_names
