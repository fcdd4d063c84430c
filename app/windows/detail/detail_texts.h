// What the track detail dialog shows of a track, as texts: the codec's name and the file's folder by the
// track's kind, the sampling and bit rates, and whether its link may be opened.
#pragma once

#include <string>

namespace detail_texts {

// "CD AUDIO", "MPEG-2 AAC", "SECURE MP3", "SD AUDIO", "WAVE SOUND", "EMD AAC"; empty for another kind.
std::string CodecName(int kind);
// Whether the track's reference names a file of the library (its folder is shown from the file path).
bool HasFile(int kind);
// The text before the last separator (either "/" or "\", trail bytes of double-byte characters never
// taken for one); `slashFirst`: the last "/" when that gives a non-empty text, else the last "\".
std::string FolderOf(const std::string& path, bool slashFirst);
// "44.1 kHz", "22.05 kHz" (22050 alone has two decimals); empty for 0.
std::string SamplingRateText(int hertz);
// "128kbps", "VBR128kbps" when the top bit marks a variable rate; empty for 0.
std::string BitRateText(int kbps);
// Only web addresses are opened: "http://" or "https://" (either case) with a host, and no control
// character. Blanks may stand inside; the whole link is handed over as one argument.
bool IsOpenableLink(const std::string& link);

}  // namespace detail_texts
