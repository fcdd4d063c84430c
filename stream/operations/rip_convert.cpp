// The operations that write a frame stream into a file: the CD ripper (export 2), the MP3-to-AAC converter
// (3), the MP3 importer (8) and the WAV-to-AAC converter (9). Each runs its graph once.
#include <algorithm>
#include <vector>

#include "stream/engine/graph_templates.h"
#include "stream/operations/asp_operation_base.h"
#include "stream/operations/operation_factories.h"
#include "stream/operations/param_list.h"

namespace asp {
namespace {

constexpr int32_t kDefaultBitRate = 128000;
constexpr int32_t kContentIdLength = 32;

// Common part of the four operations. A subclass's Rip() or Convert() stores its arguments in
// members, lists their addresses under its graph's ids and calls RunOnce(); GetFormat() and
// GetOutputLength() then read the results back. Pausing is not offered, and ReleaseEngine() leaves
// the engine as it is.
class CAspRunOnce : public CAspOperation {
public:
    HRESULT TogglePause() override { return E_NOTIMPL; }
    HRESULT StopEngine() override { return StopRunningEngine(); }
    HRESULT ReleaseEngine(int32_t) override { return S_OK; }
    // Each notice carries the code the caller gave to Rip() or Convert(), so that member is set
    // before RunOnce() is called.
    void OnProgress(int32_t value) override { FireStreamEvent(kNoticeProgress, value, progressCode_); }

    // The second slot holds the bit rate here, while the players put the bits per sample there.
    // The fourth pointer is left untouched and both extras answer 0.
    HRESULT GetFormat(int32_t* rate, int32_t* bitRate, int32_t* channels, int32_t*, int32_t* extra1,
                      int32_t* extra2) override
    {
        Write(rate, answers_.rate), Write(bitRate, answers_.bitRate), Write(channels, answers_.channels);
        Write(extra1, 0), Write(extra2, 0);
        return S_OK;
    }
    // variableRate_ is handed only to the two MP3 graphs; for the ripper and the WAV converter the
    // second value is 0.
    HRESULT GetOutputLength(int32_t* count, int32_t* second) override
    {
        Write(count, frameCount_), Write(second, variableRate_);
        return S_OK;
    }

protected:
    using CAspOperation::CAspOperation;

    static void Write(int32_t* out, int32_t value)
    {
        if (out)
            *out = value;
    }

    // The classes below never assign these fields, they only hand the graph their addresses, so
    // they read 0 until a run has filled them.
    struct Answers {
        int32_t rate = 0, bitRate = 0, channels = 0, bits = 0;
    };
    int32_t progressCode_ = 0;
    Answers answers_;
    int32_t frameCount_ = 0;
    int32_t variableRate_ = 0;
    int32_t contentIdLength_ = kContentIdLength;
};

class CAspAudioCDRipper final : public CAspRunOnce {
public:
    CAspAudioCDRipper() : CAspRunOnce(kAspKindCd) {}

    // The arguments are copied into members because the list stores pointers: members last as long
    // as the operation, parameters only until Rip() returns. The output goes in as the FILE*
    // itself, and this method does not close it.
    HRESULT Rip(FILE* output, int32_t hostAdapter, int32_t target, int32_t lun, int32_t readCommand,
                int32_t framesPerRead, int32_t readPause, int32_t trackIndex, int32_t firstSector,
                int32_t lastSector, int32_t deemphasis, int32_t progressCode, const int32_t* settings) override
    {
        progressCode_ = progressCode;
        // Out-of-range values are corrected, not refused: framesPerRead 0 becomes 1 and 100
        // becomes 55, and a readPause of -5 becomes 0. The order must follow Args, whose fields
        // are filled by position.
        args_ = {hostAdapter, target, lun, readCommand, std::clamp(framesPerRead, 1, 55), std::max(readPause, 0),
                 trackIndex, firstSector, lastSector, deemphasis};
        progressPeriod_ = 800;
        // Null settings give 128000 and ten zeros. Otherwise the array needs at least 13 entries:
        // entry 0 is the bit rate, 3 to 12 fill drive_, and 1 and 2 are not read.
        bitRate_ = settings ? settings[0] : kDefaultBitRate;
        for (int i = 0; i < 10; ++i)
            drive_[i] = settings ? settings[3 + i] : 0;
        ParamList list;
        list.Add(110, output);
        list.Add(100, &args_.hostAdapter), list.Add(101, &args_.target), list.Add(102, &args_.lun);
        list.Add(105, &args_.readCommand), list.Add(103, &args_.trackIndex);
        list.Add(106, &args_.firstSector), list.Add(107, &args_.lastSector), list.Add(111, &args_.deemphasis);
        list.Add(112, &args_.framesPerRead), list.Add(113, &args_.readPause), list.Add(119, &progressPeriod_);
        list.Add(115, &bitRate_);
        // drive_[0] goes out as id 131 and drive_[9] as 140; 141 is the frame count, so an
        // eleventh entry would collide with it.
        for (int i = 0; i < 10; ++i)
            list.Add(131 + i, &drive_[i]);
        list.Add(124, contentId_), list.Add(125, &contentIdLength_);
        list.Add(126, &answers_.rate), list.Add(127, &answers_.bitRate), list.Add(128, &answers_.channels);
        list.Add(129, &answers_.bits), list.Add(141, &frameCount_);
        return RunOnce(list.Count(), list.ids.data(), list.values.data());
    }

protected:
    // One engine per class, built on the first call and shared by every object of the class. Each
    // of the four classes has its own, with its own graph.
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphCdRip);
        return engine;
    }

private:
    struct Args {
        int32_t hostAdapter, target, lun, readCommand, framesPerRead, readPause, trackIndex, firstSector,
            lastSector, deemphasis;
    } args_{};
    int32_t progressPeriod_ = 800;
    int32_t bitRate_ = kDefaultBitRate;
    int32_t drive_[10] = {};
};

class CAspMp3Converter final : public CAspRunOnce {
public:
    CAspMp3Converter() : CAspRunOnce(kAspKindMp3) {}

    // The graph gets the address of variableRate_, so the flag of an earlier file is cleared
    // before the object is used for another.
    HRESULT Init(const char* description, IEventManager* sink, int32_t unused) override
    {
        variableRate_ = 0;
        return CAspRunOnce::Init(description, sink, unused);
    }
    // The fourth argument, which the WAV converter takes as the sample rate, is ignored here. A
    // null bitRate gives 128000.
    HRESULT Convert(FILE* output, FILE* input, int32_t inputSize, int32_t, int32_t progressCode,
                    const int32_t* bitRate) override
    {
        progressCode_ = progressCode;
        inputSize_ = inputSize;
        bitRate_ = bitRate ? *bitRate : kDefaultBitRate;
        ParamList list;
        list.Add(501, input), list.Add(502, output), list.Add(509, &inputSize_), list.Add(507, &bitRate_);
        list.Add(517, contentId_), list.Add(518, &contentIdLength_);
        list.Add(519, &answers_.rate), list.Add(520, &answers_.bitRate), list.Add(521, &answers_.channels);
        list.Add(522, &answers_.bits), list.Add(524, &variableRate_), list.Add(525, &frameCount_);
        return RunOnce(list.Count(), list.ids.data(), list.values.data());
    }

protected:
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphMp3Convert);
        return engine;
    }

private:
    int32_t inputSize_ = 0;
    int32_t bitRate_ = kDefaultBitRate;
};

class CAspMp3Importer final : public CAspRunOnce {
public:
    CAspMp3Importer() : CAspRunOnce(kAspKindMp3) {}

    HRESULT Init(const char* description, IEventManager* sink, int32_t unused) override
    {
        variableRate_ = 0;
        return CAspRunOnce::Init(description, sink, unused);
    }
    // Unlike the converter, the importer ignores the bit rate argument and gives its graph no
    // target rate.
    HRESULT Convert(FILE* output, FILE* input, int32_t inputSize, int32_t, int32_t progressCode,
                    const int32_t*) override
    {
        progressCode_ = progressCode;
        inputSize_ = inputSize;
        ParamList list;
        list.Add(1101, input), list.Add(1103, output), list.Add(1102, &inputSize_);
        list.Add(1105, contentId_), list.Add(1106, &contentIdLength_);
        list.Add(1107, &answers_.rate), list.Add(1108, &answers_.bitRate), list.Add(1109, &answers_.channels);
        list.Add(1110, &answers_.bits), list.Add(1112, &variableRate_), list.Add(1113, &frameCount_);
        return RunOnce(list.Count(), list.ids.data(), list.values.data());
    }

protected:
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphMp3Import);
        return engine;
    }

private:
    int32_t inputSize_ = 0;
};

class CAspWaveConverter final : public CAspRunOnce {
public:
    CAspWaveConverter() : CAspRunOnce(kAspKindWave) {}

    // Unlike the MP3 operations, this one tells its graph the sample rate and channel count: the
    // rate is the caller's, while channels_ stays at 2 and pace_ at 1000, as no method changes
    // them.
    HRESULT Convert(FILE* output, FILE* input, int32_t dataSize, int32_t sampleRate, int32_t progressCode,
                    const int32_t* bitRate) override
    {
        progressCode_ = progressCode;
        dataSize_ = dataSize;
        sampleRate_ = sampleRate;
        bitRate_ = bitRate ? *bitRate : kDefaultBitRate;
        ParamList list;
        list.Add(1300, input), list.Add(1301, output), list.Add(1302, &dataSize_), list.Add(1303, &pace_);
        list.Add(1320, &sampleRate_), list.Add(1321, &channels_), list.Add(1304, &bitRate_);
        list.Add(1311, contentId_), list.Add(1312, &contentIdLength_);
        list.Add(1313, &answers_.rate), list.Add(1314, &answers_.bitRate), list.Add(1315, &answers_.channels);
        list.Add(1316, &answers_.bits), list.Add(1331, &frameCount_);
        return RunOnce(list.Count(), list.ids.data(), list.values.data());
    }

protected:
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphWaveConvert);
        return engine;
    }

private:
    int32_t dataSize_ = 0, sampleRate_ = 0, pace_ = 1000, channels_ = 2, bitRate_ = kDefaultBitRate;
};

}  // namespace
}  // namespace asp

// The classes sit in an unnamed namespace, so other source files can create one only through these
// four functions and use it only as an IAspOperation.
extern "C" HRESULT CAspAudioCDRipper_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspAudioCDRipper>(out);
}

extern "C" HRESULT CAspMp3Converter_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspMp3Converter>(out);
}

extern "C" HRESULT CAspMp3Importer_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspMp3Importer>(out);
}

extern "C" HRESULT CAspWaveConverter_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspWaveConverter>(out);
}
