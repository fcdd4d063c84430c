/*
 * Holds constant tables that join processing units into pipelines, and maps a graph type to its
 * table. A buffer that one row fills is read by a later row; the first row takes no input and the
 * last gives no output. StreamGraph creates the units in table order, starts them from first to
 * last and ends them from last to first, so the order of rows matters as well as their buffer
 * numbers.
 */
#include "stream/engine/graph_templates.h"

#include "stream/engine/aspu.h"

namespace {

// StreamGraph counts rows until it meets type 0, so a table without this row could be read past
// its end.
constexpr GraphTemplateRow kEnd = {0, {0}, {0}};

constexpr GraphTemplateRow Row(int type, int in, int out) { return {type, {in, 0, 0, 0}, {out, 0, 0, 0}}; }

// Both rippers name buffer 1, so they share a single buffer, which the converter has as its input.
constexpr GraphTemplateRow kCdRip[] = {
    Row(kAspuAnaCDRipper, 0, 1), Row(kAspuDigCDRipper, 0, 1), Row(kAspuPcmFreqConverter, 1, 2),
    Row(kAspuZovEncoder, 2, 3),  Row(kAspuFileWriter, 3, 0),  kEnd,
};
// One unit without buffers: a 0 in the first place ends both lists at once.
constexpr GraphTemplateRow kCdPlay[] = {Row(kAspuCDPlayer, 0, 0), kEnd};
constexpr GraphTemplateRow kZovAacPlay[] = {
    Row(kAspuZovFileReader, 0, 1), Row(kAspuZovDecoder, 1, 2), Row(kAspuPcmFreqConverter, 2, 3), Row(kAspuWaveOut, 3, 0), kEnd,
};
constexpr GraphTemplateRow kMp3Convert[] = {
    Row(kAspuMp3FileReader, 0, 1), Row(kAspuMp3Decoder, 1, 2), Row(kAspuPcmFreqConverter, 2, 3),
    Row(kAspuZovEncoder, 3, 4),    Row(kAspuFileWriter, 4, 0), kEnd,
};
constexpr GraphTemplateRow kSdCardPlay[] = {
    Row(kAspuSdTrackDecoder, 0, 1), Row(kAspuPcmFreqConverter, 1, 2), Row(kAspuWaveOut, 2, 0), kEnd,
};
constexpr GraphTemplateRow kPushPlay[] = {
    Row(kAspuPushSource, 0, 1), Row(kAspuPcmFreqConverter, 1, 2), Row(kAspuWaveOut, 2, 0), kEnd,
};
constexpr GraphTemplateRow kMp3Import[] = {
    Row(kAspuMp3FileReader, 0, 1), Row(kAspuMp3FrameValidator, 1, 2), Row(kAspuFileWriter, 2, 0), kEnd,
};
constexpr GraphTemplateRow kZovMp3Play[] = {
    Row(kAspuZovFileReader, 0, 1), Row(kAspuZovMp3Decoder, 1, 2), Row(kAspuPcmFreqConverter, 2, 3), Row(kAspuWaveOut, 3, 0), kEnd,
};
constexpr GraphTemplateRow kWaveConvert[] = {
    Row(kAspuWaveReader, 0, 1), Row(kAspuPcmFreqConverter, 1, 2), Row(kAspuZovEncoder, 2, 3), Row(kAspuFileWriter, 3, 0), kEnd,
};

}  // namespace

const GraphTemplateRow* GraphTemplateFor(int graphType)
{
    switch (graphType) {
    case kGraphCdRip: return kCdRip;
    case kGraphCdPlay: return kCdPlay;
    case kGraphZovAacPlay: return kZovAacPlay;
    case kGraphMp3Convert: return kMp3Convert;
    case kGraphSdCardPlay: return kSdCardPlay;
    case kGraphPushPlay: return kPushPlay;
    case kGraphMp3Import: return kMp3Import;
    case kGraphZovMp3Play: return kZovMp3Play;
    case kGraphWaveConvert: return kWaveConvert;
    default: return nullptr;
    }
}
