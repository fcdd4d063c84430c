// Probing of MP3 files before a conversion or import: where the MPEG audio starts, its format, and how
// long it plays.
#pragma once

#include <cstdio>

struct Mp3ProbeResult {
    int version = 0;      // 1 MPEG-1, 2 MPEG-2
    int layer = 0;        // 1..3
    int bitRate = 0;      // bit/s of the first frame
    int seconds = 0;      // length / (bit rate / 8)
    int sampleRate = 0;
    int channels = 0;
    long dataStart = 0;   // file offset of the MPEG audio data
};

// True for a usable MPEG-1 or MPEG-2 layer III stereo stream. *length (the data length, in bytes) is
// reduced by an ID3v1 tag and an ID3v2 tag, or set to a RIFF file's data chunk size. The stream is left
// at the data start. On false the fields found so far are filled (the layer of a layer I or II stream,
// channels 1 for a mono one).
bool ProbeMp3File(FILE* stream, int* length, Mp3ProbeResult* out);

// Counts the frames from the stream's position (the data start) that carry the probed version, layer
// and rate, and answers their play time in whole seconds; the position is restored (0 when it cannot
// be). A frame counts when the next valid header follows it.
int CountMp3Frames(FILE* stream, int version, int layer, int sampleRate);
