// One file row of the file conversion dialog: what the scan found out about an MP3 or WAVE file.
// Texts are code page 932.
#pragma once

#include <cstdint>
#include <string>

struct ConvertFileInfo {
    std::string path;    // full path of the file
    std::string name;    // row name: file name without folder and extension
    std::string title;   // tag title or row name; an edit of the name cell writes here
    std::string artist;  // tag artist; "NO INFO." for WAVE files
    std::string album;   // tag album
    std::string typeText;  // "MP3" or "WAV"
    int sizeKb = 0;
    int kind = 0;  // 4 MP3 (MPEG-1 only), 5 MP3 (MPEG-1 and MPEG-2), 6 WAVE
    int titleEdited = 0;
    // Audio facts filled by an accepting check.
    uint32_t audioDataBytes = 0;
    int samplingRate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;  // MP3: bit rate in kbit/s; WAVE: bits per sample
};
