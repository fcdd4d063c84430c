// The benchmark scene, the same for the kit and for cairo: a 640x480 window of 200 blits of a 32x32
// tile on a grid and 50 lines of text.
#pragma once

namespace kit_bench {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTile = 32;
constexpr int kBlits = 200;
constexpr int kLines = 50;

inline int BlitX(int i) { return (i * 37) % (kWidth - kTile); }
inline int BlitY(int i) { return (i * 53) % (kHeight - kTile); }
inline int LineY(int i) { return (i * 9) % (kHeight - 12); }
// A line of text, Latin and Japanese (code page 932 and UTF-8 forms).
constexpr const char* kLineCp932 = "Track 12  \x8b\xc8\x96\xbc\x82\xcc\x83\x5e\x83\x43\x83\x67\x83\x8b 03:45";
constexpr const char* kLineUtf8 = "Track 12  曲名のタイトル 03:45";

}  // namespace kit_bench
