// The own-format AAC player (export 1) and MP3 player (export 10).
#include <vector>

#include "platform/files/files.h"
#include "stream/engine/graph_templates.h"
#include "stream/operations/operation_factories.h"
#include "stream/operations/param_list.h"
#include "stream/operations/players.h"

namespace asp {
namespace {

// The caller ids a graph of the own format takes, and the values behind them.
class CAspZovAacPlayer final : public CAspZovPlayer {
public:
    CAspZovAacPlayer() : CAspZovPlayer(kAspKindOwnAac) {}

    // A format already set in format_ wins; only without it is the file opened and its ADTS header
    // probed, and then the two bit rates are not written, since the header gives none. The data
    // offset is written first, so it is filled even when E_FAIL follows.
    HRESULT GetFormat(int32_t* rate, int32_t* bits, int32_t* channels, int32_t* dataOffset, int32_t* bitRate,
                      int32_t* bitRate2) override
    {
        std::string path;
        ResolveLabel(path);
        if (dataOffset)
            *dataOffset = static_cast<int32_t>(offset_);
        if (format_.set) {
            Write(rate, format_.sampleRate), Write(bits, format_.bits), Write(channels, format_.channels);
            Write(bitRate, format_.bitRate), Write(bitRate2, format_.bitRate2);
            return S_OK;
        }
        // A handle of its own, so that a query during a play does not move stream_.
        FILE* file = path.empty() ? nullptr : win_fopen(path.c_str(), "rb");
        if (file == nullptr)
            return E_FAIL;
        std::fseek(file, static_cast<long>(offset_), SEEK_SET);
        int32_t r = 0, b = 0, c = 0;
        ProbeAdtsHeader(file, &r, &b, &c);
        std::fclose(file);
        // Without a sync word the probe leaves r, b and c alone, and the answer is S_OK with three
        // zeros.
        Write(rate, r), Write(bits, b), Write(channels, c);
        return S_OK;
    }

protected:
    // All AAC players share this engine, which is why ReleaseEngine() looks at engine.current
    // before closing it.
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphZovAacPlay);
        return engine;
    }

    // Play() calls this with the engine open, the callbacks attached and stream_ at the first byte
    // of the block. The numbers reach the graph as addresses of members, which outlive this call.
    HRESULT PlayStream(int32_t startTime, int32_t startAddress) override
    {
        // Set before the probe, which changes nothing when it finds no header, so such a file
        // plays as 44.1 kHz, 16-bit stereo.
        rate_ = 44100, bits_ = 16, channels_ = 2;
        if (format_.set)
            rate_ = format_.sampleRate, bits_ = format_.bits, channels_ = format_.channels;
        else
            ProbeAdtsHeader(stream_, &rate_, &bits_, &channels_);
        start_ = startTime, address_ = startAddress, length_32_ = static_cast<int32_t>(length_);
        ParamList list;
        list.Add(304, stream_);
        list.Add(301, &rate_), list.Add(302, &bits_), list.Add(303, &channels_);
        list.Add(30, &start_);
        // The address is an optional extra to the start time: when it is 0, id 309 is left out of
        // the list.
        if (address_ != 0)
            list.Add(309, &address_);
        list.Add(50, &length_32_);
        // map_ keeps the bytes alive while the graph holds a bare pointer to them. The size listed
        // is the padded one: a 10-byte map goes in as 12.
        if (map_) {
            mapBytes_ = static_cast<int32_t>(map_->size());
            list.Add(307, map_->data()), list.Add(310, &mapBytes_);
        }
        return SetAndStart(list.Count(), list.ids.data(), list.values.data(), startTime);
    }

private:
    static void Write(int32_t* out, int32_t value)
    {
        if (out)
            *out = value;
    }
    int32_t rate_ = 0, bits_ = 0, channels_ = 0, start_ = 0, address_ = 0, length_32_ = 0;
    int32_t mapBytes_ = 0;  // the time search map's length, so the reader reads no entry past it
};

class CAspZovMp3Player final : public CAspZovPlayer {
public:
    CAspZovMp3Player() : CAspZovPlayer(kAspKindMp3) {}

    // Answers from format_ alone, or fails with every output unwritten. The data offset is not
    // written in either case.
    HRESULT GetFormat(int32_t* rate, int32_t* bits, int32_t* channels, int32_t*, int32_t* bitRate,
                      int32_t* bitRate2) override
    {
        if (!format_.set)
            return E_FAIL;
        if (rate)
            *rate = format_.sampleRate;
        if (bits)
            *bits = format_.bits;
        if (channels)
            *channels = format_.channels;
        if (bitRate)
            *bitRate = format_.bitRate;
        if (bitRate2)
            *bitRate2 = format_.bitRate2;
        return S_OK;
    }

protected:
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphZovMp3Play);
        return engine;
    }

    // The same course as in the AAC player, but with this graph's own ids; only 30 and 50 appear
    // in both lists.
    HRESULT PlayStream(int32_t startTime, int32_t startAddress) override
    {
        // The frames carry no header this player could probe: the format comes from the package.
        if (!format_.set)
            return kEngineCannotOpen;
        rate_ = format_.sampleRate, bits_ = format_.bits, channels_ = format_.channels;
        start_ = startTime, address_ = startAddress, length_32_ = static_cast<int32_t>(length_);
        ParamList list;
        list.Add(1203, stream_);
        list.Add(1200, &rate_), list.Add(1201, &bits_), list.Add(1202, &channels_);
        list.Add(30, &start_);
        if (address_ != 0)
            list.Add(1207, &address_);
        list.Add(50, &length_32_);
        if (map_) {
            mapBytes_ = static_cast<int32_t>(map_->size());
            list.Add(1205, map_->data()), list.Add(1208, &mapBytes_);
        }
        return SetAndStart(list.Count(), list.ids.data(), list.values.data(), startTime);
    }

private:
    int32_t rate_ = 0, bits_ = 0, channels_ = 0, start_ = 0, address_ = 0, length_32_ = 0;
    int32_t mapBytes_ = 0;  // the time search map's length, so the reader reads no entry past it
};

}  // namespace

}  // namespace asp

extern "C" HRESULT CAspZovAacPlayer_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspZovAacPlayer>(out);
}

extern "C" HRESULT CAspZovMp3Player_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspZovMp3Player>(out);
}
