// The graph classes and their parameter translation: each walks the caller's (id, value) list once per
// unit, in row order, and hands the unit the pairs it takes under the unit's own ids, then the values the
// graph derives itself. Ids a graph does not know are skipped.
#include <atomic>
#include <cstdio>
#include <initializer_list>

#include "stream/engine/mp3_probe.h"
#include "stream/engine/stream_graph.h"

namespace {

// One renaming rule: the id the caller uses and the id under which the unit receives the same
// value.
struct Pair {
    int caller;
    int unit;
};

// The value entry of the first `id` in the caller's list, or null.
void* Find(int count, const int ids[], void* values[], int id)
{
    // Only the first match counts here, while Take forwards every duplicate. An id whose value is
    // null looks the same as a missing one.
    for (int i = 0; i < count; ++i)
        if (ids[i] == id)
            return values[i];
    return nullptr;
}

// Leaves `*out` untouched when the id is missing or its value is null, so callers put their
// default there first: without id 507, a bit rate preset to 128000 stays 128000.
bool FindInt(int count, const int ids[], void* values[], int id, int* out)
{
    const void* p = Find(count, ids, values, id);
    if (!p)
        return false;
    *out = *static_cast<const int*>(p);
    return true;
}

// Writes an answer into every receiving variable the caller gave for `id`.
void Answer(int count, const int ids[], void* values[], int id, int value)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] == id && values[i])
            *static_cast<int*>(values[i]) = value;
}

// One unit's list, reused for each unit; derived values live in its own storage for the call.
class UnitList {
public:
    // Limits both the pairs of one list and its derived values; what goes beyond is dropped and
    // the earlier entries stay.
    static constexpr int kMax = 256;

    // Keeps the caller's arrays by pointer, so a list must not outlive the SetParam call that
    // built it.
    UnitList(int count, const int ids[], void* values[]) : callerCount_(count), callerIds_(ids), callerValues_(values) {}

    // The caller's list is the outer loop, so the unit gets the pairs in the caller's order, not
    // in that of `pairs`. The value pointers go through unread, which lets a FILE* or a receiving
    // variable travel the same way as an int.
    UnitList& Take(std::initializer_list<Pair> pairs)
    {
        for (int i = 0; i < callerCount_; ++i)
            for (const Pair& p : pairs)
                if (callerIds_[i] == p.caller)
                    Add(p.unit, callerValues_[i]);
        return *this;
    }
    // Units read ints through a pointer, so a derived value needs an address that lasts until the
    // unit has been called. The slot in store_ provides it, and being in a fixed array it never
    // moves as more values are added.
    UnitList& Set(int unitId, int value)
    {
        if (stored_ < kMax) {
            store_[stored_] = value;
            Add(unitId, &store_[stored_++]);
        }
        return *this;
    }
    UnitList& SetPointer(int unitId, void* pointer)
    {
        Add(unitId, pointer);
        return *this;
    }
    // Resets the counts only. The next Set writes over the old slots, so pointers from an earlier
    // list then show the new unit's values.
    void Clear()
    {
        count_ = 0;
        stored_ = 0;
    }
    int count() const { return count_; }
    const int* ids() const { return ids_; }
    void** values() { return values_; }

private:
    void Add(int id, void* value)
    {
        if (count_ < kMax) {
            ids_[count_] = id;
            values_[count_++] = value;
        }
    }

    int callerCount_;
    const int* callerIds_;
    void** callerValues_;
    int ids_[kMax] = {};
    void* values_[kMax] = {};
    int count_ = 0;
    int store_[kMax] = {};
    int stored_ = 0;
};

// The output rate of the AAC conversions: at 128 or 96 kbit/s a 32 kHz input is raised to 44.1 kHz and
// other rates stay; any other bit rate encodes at 32 kHz.
int ConversionOutputRate(int bitRate, int inputRate)
{
    // With 128000, an input of 48000 stays 48000 and one of 32000 becomes 44100; with 64000 both
    // give 32000.
    if (bitRate == 128000 || bitRate == 96000)
        return inputRate == 32000 ? 44100 : inputRate;
    return 32000;
}

// The steps the graphs share. A SetParam fills one UnitList for a row, sends it, and goes on to
// the next row with the same list, so each batch of Take and Set must end in its Send before
// another row's begins.
class GraphBase : public StreamGraph {
public:
    using StreamGraph::StreamGraph;

protected:
    void Send(int row, UnitList& list)
    {
        // The row number selects the unit. Clearing right after the call keeps this unit's ids out
        // of the next unit's list.
        SetUnitParams(row, list.count(), list.ids(), list.values());
        list.Clear();
    }

    // The MP3 graphs: probes the stream given by `streamId` (length by `lengthId`) and hands the MP3
    // reader of row 0 the stream, the variable-bit-rate receiver `flagId` and what the probe found.
    // False when the probe refuses the stream.
    bool ProbeAndFeedReader(UnitList& list, int count, const int ids[], void* values[], int streamId, int lengthId,
                            int flagId, Mp3ProbeResult* probe)
    {
        // The entry is itself the FILE*, whereas the length below is an int that its entry points
        // to.
        FILE* stream = static_cast<FILE*>(Find(count, ids, values, streamId));
        int length = 0;
        FindInt(count, ids, values, lengthId, &length);
        // The length goes in by address, and what it holds after the probe is what the reader gets
        // as 14001. A missing length starts as 0. On refusal nothing has been sent yet.
        if (!stream || !ProbeMp3File(stream, &length, probe))
            return false;
        // Kept for MediaSeconds. A refused probe returns before this line and so leaves the
        // earlier figure standing.
        seconds_ = CountMp3Frames(stream, probe->version, probe->layer, probe->sampleRate);
        list.Take({{streamId, 14000}, {flagId, 14007}})
            .Set(14001, length)
            .Set(14003, probe->version)
            .Set(14004, probe->layer)
            .Set(14005, probe->sampleRate)
            .Set(14006, probe->bitRate);
        Send(0, list);
        return true;
    }
    // Stays 0 in graphs that never probe a stream.
    int MediaSeconds() const override { return seconds_; }

private:
    int seconds_ = 0;
};

// CD rip: one of two sources, chosen by the read command, writes buffer 1.
class CDRipGraph : public GraphBase {
public:
    CDRipGraph() : GraphBase(GraphTemplateFor(kGraphCdRip)) {}
    // Shuts down while this class is still whole: once its destructor has finished, virtual calls
    // no longer reach the RunRows below.
    ~CDRipGraph() override { ShutDown(); }

    int SetParam(int count, const int ids[], void* values[]) override
    {
        // Cleared on each call, so a rip without a read command does not inherit the source of the
        // one before.
        digital_ = false;
        int readCommand = 0;
        // A missing command and 255 both leave row 0 as the source; any other number, 0 included,
        // selects row 1.
        if (FindInt(count, ids, values, 105, &readCommand) && readCommand != 255)
            digital_ = true;
        int bitRate = 0;
        // The store is static, so the rate given to one rip graph also serves the next one
        // created.
        if (FindInt(count, ids, values, 115, &bitRate))
            ripBitRate_.store(bitRate);
        // Read back rather than taken from the list, so that a rip without id 115 still has a
        // rate: the last one given, or 128000 at first.
        bitRate = ripBitRate_.load();
        // The rule of ConversionOutputRate for an input of 44100: 128000 gives 44100, 64000 gives
        // 32000.
        const int rate = bitRate == 128000 || bitRate == 96000 ? 44100 : 32000;
        UnitList list(count, ids, values);
        // Both sources get their parameters, whichever one RunRows picks; only row 1 takes the
        // read command, id 105.
        list.Take({{100, 19000}, {101, 19001}, {102, 19002}, {103, 19003}, {106, 19004}, {107, 19005}, {119, 19006}});
        Send(0, list);
        list.Take({{100, 5000}, {101, 5001}, {102, 5002}, {103, 5003}, {105, 5005}, {106, 5006}, {107, 5007},
                   {111, 5010}, {112, 5011}, {113, 5012}, {119, 5013}, {131, 5014}, {132, 5015}, {133, 5016},
                   {134, 5017}, {135, 5018}, {136, 5019}, {137, 5020}, {138, 5021}, {139, 5022}, {140, 5023}});
        Send(1, list);
        // Nothing comes from the caller here: the converter goes from 44100 to the derived rate
        // with 2 channels.
        list.Set(16000, 44100).Set(16001, rate).Set(16002, 2);
        Send(2, list);
        // The encoder's 25000 must equal the converter's 16001, since it reads what the converter
        // writes; both get `rate`.
        list.Take({{124, 25007}, {125, 25008}, {141, 25011}})
            .Set(25002, 2)
            .Set(25000, rate)
            .Set(25006, bitRate)
            .Set(25005, bitRate == 64000 ? 1 : 0)
            .Set(25001, 16);
        Send(3, list);
        list.Take({{110, 7000}});
        Send(4, list);
        // Tells the caller the format that was derived, through the receiving variables it passed
        // under these ids.
        Answer(count, ids, values, 126, rate);
        Answer(count, ids, values, 127, bitRate);
        Answer(count, ids, values, 128, 2);
        Answer(count, ids, values, 129, 16);
        return 0;
    }

protected:
    // Lists the rows that take part, in stream order, and returns how many. The source not chosen
    // is left out: a digital rip runs 1, 2, 3, 4, the other 0, 2, 3, 4. Returns 0 unless all five
    // units exist.
    int RunRows(int rows[kMaxUnits]) const override
    {
        rows[0] = digital_ ? 1 : 0;
        rows[1] = 2;
        rows[2] = 3;
        rows[3] = 4;
        return UnitCount() == 5 ? 4 : 0;
    }

private:
    // Kept between rips until the next bit rate is given.
    static std::atomic<int> ripBitRate_;
    // Written by SetParam and read by RunRows, so the parameters must be set before the rows are
    // asked for.
    bool digital_ = false;
};
std::atomic<int> CDRipGraph::ripBitRate_{128000};

class CDPlayGraph : public GraphBase {
public:
    CDPlayGraph() : GraphBase(GraphTemplateFor(kGraphCdPlay)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        UnitList list(count, ids, values);
        // A single unit does the whole job, so the ids are only renamed and nothing is derived.
        list.Take({{200, 6000}, {201, 6001}, {30, 6003}, {203, 6006}});
        Send(0, list);
        return 0;
    }
};

// Own-format AAC play: reader, decoder, converter, wave output.
class ZovAacPlayGraph : public GraphBase {
public:
    ZovAacPlayGraph() : GraphBase(GraphTemplateFor(kGraphZovAacPlay)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        UnitList list(count, ids, values);
        // Id 10007 is the frame kind: 0 in this graph, the MPEG version or -1 in ZovMp3PlayGraph.
        list.Take({{304, 10000}, {30, 10001}, {301, 10003}, {307, 10004}, {310, 10008}, {50, 10005}, {309, 10006}})
            .Set(10007, 0);
        Send(0, list);
        list.Take({{301, 26000}, {302, 26001}, {303, 26002}});
        Send(1, list);
        int rate = 0;
        const bool haveRate = FindInt(count, ids, values, 301, &rate);
        const bool haveOutput = Find(count, ids, values, 308) != nullptr;
        // Used when the caller names no output rate: 32000 and 48000 become 44100, while others
        // stay, so 22050 plays at 22050.
        const int defaultOutput = rate == 32000 || rate == 48000 ? 44100 : rate;
        list.Take({{301, 16000}, {303, 16002}, {308, 16001}});
        // Without an input rate `rate` is still 0, so no output rate is sent at all rather than a
        // zero.
        if (!haveOutput && haveRate)
            list.Set(16001, defaultOutput);
        Send(2, list);
        list.Take({{30, 4004}, {302, 4002}, {303, 4000}, {308, 4001}});
        // The same condition and value as for the converter: the wave output has to play at the
        // rate the converter delivers.
        if (!haveOutput && haveRate)
            list.Set(4001, defaultOutput);
        Send(3, list);
        return 0;
    }
};

// Own-format MP3 play: the first frame header tells the decoder the version and layer.
class ZovMp3PlayGraph : public GraphBase {
public:
    ZovMp3PlayGraph() : GraphBase(GraphTemplateFor(kGraphZovMp3Play)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        int version = 0;
        int layer = 0;
        if (FILE* stream = static_cast<FILE*>(Find(count, ids, values, 1203))) {
            unsigned char h[4];
            if (std::fread(h, 1, 4, stream) == 4) {
                // Bits 3 and 4 of the second header byte hold the version: 3 means MPEG-1, 2 means
                // MPEG-2, and the rest become 0. A byte of 0xFB gives 3, so version 1; 0xF3 gives
                // 2, so version 2.
                const int v = (h[1] >> 3) & 3;
                version = v == 3 ? 1 : v == 2 ? 2 : 0;
                // The layer field counts backwards: 0xFB holds 1 there, which gives layer 3. The
                // reserved value 0 gives 4, which the test below turns down.
                layer = 4 - ((h[1] >> 1) & 3);
                // The reader gets this same FILE*, so the four bytes are handed back; without this
                // it would start behind the first header.
                std::fseek(stream, -4, SEEK_CUR);
            }
        }
        // A stream that is not layer III gets a frame kind the reader refuses.
        const int frameKind = layer == 3 && version != 0 ? version : -1;
        UnitList list(count, ids, values);
        list.Take({{1203, 10000}, {30, 10001}, {1200, 10003}, {1205, 10004}, {1208, 10008}, {50, 10005}, {1207, 10006}})
            .Set(10007, frameKind);
        Send(0, list);
        // The decoder learns version and layer from the header read above; both are 0 when there
        // was no stream or fewer than four bytes.
        list.Take({{1200, 31000}, {1201, 31001}, {1202, 31002}}).Set(31007, version).Set(31008, layer);
        Send(1, list);
        int rate = 0;
        const bool haveRate = FindInt(count, ids, values, 1200, &rate);
        const bool haveOutput = Find(count, ids, values, 1206) != nullptr;
        // Only MPEG-1 at a rate other than 32000 and 48000 keeps its rate. MPEG-2 at 22050 is
        // raised to 44100, unlike in the AAC graph, where 22050 stays.
        const int defaultOutput = version == 1 && rate != 32000 && rate != 48000 ? rate : 44100;
        list.Take({{1200, 16000}, {1202, 16002}, {1206, 16001}});
        if (!haveOutput && haveRate)
            list.Set(16001, defaultOutput);
        Send(2, list);
        list.Take({{30, 4004}, {1201, 4002}, {1202, 4000}, {1206, 4001}});
        if (!haveOutput && haveRate)
            list.Set(4001, defaultOutput);
        Send(3, list);
        return 0;
    }
};

// Card track play. The wave output also takes the track's channel count, so a mono track is not
// played as stereo.
class SdCardPlayGraph : public GraphBase {
public:
    SdCardPlayGraph() : GraphBase(GraphTemplateFor(kGraphSdCardPlay)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        UnitList list(count, ids, values);
        list.Take({{800, 23000}, {801, 23001}, {802, 23002}, {804, 23004}, {805, 23005}, {806, 23006}, {807, 23007}});
        Send(0, list);
        // The rate and channel count given to the track decoder also describe the converter's
        // input. No output rate is sent here, to the converter or to the wave output.
        list.Take({{807, 16000}, {806, 16002}});
        Send(1, list);
        list.Take({{801, 4004}, {806, 4000}});
        Send(2, list);
        return 0;
    }
};

// Pushed PCM play.
class PushPlayGraph : public GraphBase {
public:
    PushPlayGraph() : GraphBase(GraphTemplateFor(kGraphPushPlay)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        UnitList list(count, ids, values);
        list.Take({{904, 32000}, {905, 32001}, {906, 32002}, {907, 32003}});
        Send(0, list);
        const bool haveOutput = Find(count, ids, values, 903) != nullptr;
        list.Take({{900, 16000}, {902, 16002}, {903, 16001}});
        // The converter's default goes out only together with an input rate, id 900.
        if (!haveOutput && Find(count, ids, values, 900))
            list.Set(16001, 44100);
        Send(1, list);
        list.Take({{30, 4004}, {901, 4002}, {902, 4000}, {903, 4001}});
        // Needs no input rate, since the default is a fixed 44100 and not derived from one.
        if (!haveOutput)
            list.Set(4001, 44100);
        Send(2, list);
        return 0;
    }
};

// MP3 to AAC: probe, reader, decoder, converter, encoder, writer.
class Mp3ConvertGraph : public GraphBase {
public:
    Mp3ConvertGraph() : GraphBase(GraphTemplateFor(kGraphMp3Convert)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        int bitRate = 128000;
        // Read before the probe and kept at 128000 when absent; it decides the output rate further
        // down.
        FindInt(count, ids, values, 507, &bitRate);
        Mp3ProbeResult probe;
        UnitList list(count, ids, values);
        if (!ProbeAndFeedReader(list, count, ids, values, 501, 509, 524, &probe))
            return -1;
        list.Set(13001, probe.version).Set(13002, probe.layer).Set(13004, probe.channels);
        Send(1, list);
        // Only version 1 streams are converted. The reader and decoder have their parameters by
        // now, but the later rows have not, and the caller's receiving variables stay unwritten.
        if (probe.version != 1)
            return -1;
        // An MP3 of 32000 encoded at 128000 comes out at 44100; one of 44100 encoded at 64000
        // comes out at 32000.
        const int output = ConversionOutputRate(bitRate, probe.sampleRate);
        list.Set(16000, probe.sampleRate).Set(16001, output).Set(16002, probe.channels);
        Send(2, list);
        // Rate and channel count repeat what the converter was just told to deliver; a change to
        // one side must be made to the other.
        list.Take({{517, 25007}, {518, 25008}, {525, 25011}})
            .Set(25005, bitRate == 64000 ? 1 : 0)
            .Set(25000, output)
            .Set(25006, bitRate)
            .Set(25002, probe.channels)
            .Set(25001, 16);
        Send(3, list);
        list.Take({{502, 7000}});
        Send(4, list);
        Answer(count, ids, values, 519, output);
        Answer(count, ids, values, 520, bitRate);
        Answer(count, ids, values, 521, probe.channels);
        Answer(count, ids, values, 522, 16);
        return 0;
    }
};

// MP3 import: the frames are checked and stored as they are.
class Mp3ImportGraph : public GraphBase {
public:
    Mp3ImportGraph() : GraphBase(GraphTemplateFor(kGraphMp3Import)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        Mp3ProbeResult probe;
        UnitList list(count, ids, values);
        if (!ProbeAndFeedReader(list, count, ids, values, 1101, 1102, 1112, &probe))
            return -1;
        list.Take({{1105, 30006}, {1106, 30007}, {1113, 300010}})
            .Set(30000, probe.sampleRate)
            .Set(30001, probe.channels)
            .Set(30002, 16)
            .Set(30003, probe.version)
            .Set(30004, probe.layer);
        Send(1, list);
        list.Take({{1103, 7000}});
        Send(2, list);
        // Nothing is converted, so the answers give the source's own rate, bit rate and channel
        // count as probed, not derived ones.
        Answer(count, ids, values, 1107, probe.sampleRate);
        Answer(count, ids, values, 1108, probe.bitRate);
        Answer(count, ids, values, 1109, probe.channels);
        Answer(count, ids, values, 1110, 16);
        return 0;
    }
};

// WAV to AAC: reader, converter, encoder, writer.
class WaveConvertGraph : public GraphBase {
public:
    WaveConvertGraph() : GraphBase(GraphTemplateFor(kGraphWaveConvert)) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        int bitRate = 128000;
        int inputRate = 44100;
        int channels = 2;
        // No probe takes place in this graph: rate and channels are the caller's word, or the
        // defaults above. With none of the three ids given, the output rate is 44100.
        FindInt(count, ids, values, 1304, &bitRate);
        FindInt(count, ids, values, 1320, &inputRate);
        FindInt(count, ids, values, 1321, &channels);
        const int output = ConversionOutputRate(bitRate, inputRate);
        UnitList list(count, ids, values);
        list.Take({{1300, 33000}, {1302, 33001}, {1303, 33002}});
        Send(0, list);
        // The input rate goes only to the converter; the units after it work with `output`.
        list.Set(16000, inputRate).Set(16001, output).Set(16002, channels);
        Send(1, list);
        list.Take({{1311, 25007}, {1312, 25008}, {1331, 25011}})
            .Set(25000, output)
            .Set(25006, bitRate)
            .Set(25005, bitRate == 64000 ? 1 : 0)
            .Set(25002, channels)
            .Set(25001, 16);
        Send(2, list);
        list.Take({{1301, 7000}});
        Send(3, list);
        // Reports the rate after conversion: an input of 48000 at a bit rate of 64000 is answered
        // with 32000.
        Answer(count, ids, values, 1313, output);
        Answer(count, ids, values, 1314, bitRate);
        Answer(count, ids, values, 1315, channels);
        Answer(count, ids, values, 1316, 16);
        return 0;
    }
};

}  // namespace

// The caller owns the graph. An unknown type gives null, which must be checked before SetParam is
// called.
std::unique_ptr<StreamGraph> CreateStreamGraph(int graphType)
{
    switch (graphType) {
    case kGraphCdRip: return std::make_unique<CDRipGraph>();
    case kGraphCdPlay: return std::make_unique<CDPlayGraph>();
    case kGraphZovAacPlay: return std::make_unique<ZovAacPlayGraph>();
    case kGraphMp3Convert: return std::make_unique<Mp3ConvertGraph>();
    case kGraphSdCardPlay: return std::make_unique<SdCardPlayGraph>();
    case kGraphPushPlay: return std::make_unique<PushPlayGraph>();
    case kGraphMp3Import: return std::make_unique<Mp3ImportGraph>();
    case kGraphZovMp3Play: return std::make_unique<ZovMp3PlayGraph>();
    case kGraphWaveConvert: return std::make_unique<WaveConvertGraph>();
    default: return nullptr;
    }
}
