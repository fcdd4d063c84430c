/*
 * Turns a unit type number into a new unit that the caller owns. CreateAspu tries the test maker,
 * then the built-in switch, and last tells the `made` watcher; AspuGoing tells the `gone` watcher.
 * Maker and watchers are process-wide and guarded by one mutex.
 */
#include "stream/engine/aspu_factory.h"

#include <mutex>

#include "stream/units/ana_cd_ripper.h"
#include "stream/units/cd_player.h"
#include "stream/units/dig_cd_ripper.h"
#include "stream/units/file_writer.h"
#include "stream/units/mp3_decoder.h"
#include "stream/units/mp3_file_reader.h"
#include "stream/units/mp3_frame_validator.h"
#include "stream/units/pcm_freq_converter.h"
#include "stream/units/push_source.h"
#include "stream/units/sd_track_decoder.h"
#include "stream/units/sd_writer.h"
#include "stream/units/wave_out.h"
#include "stream/units/wave_reader.h"
#include "stream/units/zov_decoders.h"
#include "stream/units/zov_encoder.h"
#include "stream/units/zov_file_reader.h"

namespace {

// The three accessors keep their objects as function statics, built on first use, so a call during
// another file's static initialisation still finds them constructed.
std::mutex& MakerLock()
{
    static std::mutex lock;
    return lock;
}

AspuMaker& Maker()
{
    static AspuMaker maker;
    return maker;
}

AspuWatchers& FactoryUnitWatchers()
{
    static AspuWatchers watchers;
    return watchers;
}

std::unique_ptr<CAspu> MakeFactoryUnit(int type);

}  // namespace

void SetAspuWatchersForTesting(AspuWatchers watchers)
{
    std::lock_guard<std::mutex> guard(MakerLock());
    FactoryUnitWatchers() = std::move(watchers);
}

void AspuGoing(CAspu* unit)
{
    std::function<void(CAspu*)> gone;
    {
        // The watcher is copied under the lock and called after it: one that enters the factory
        // again would otherwise lock the same mutex twice, and the copy survives a replacement
        // made meanwhile.
        std::lock_guard<std::mutex> guard(MakerLock());
        gone = FactoryUnitWatchers().gone;
    }
    if (gone && unit)
        gone(unit);
}

void SetAspuMakerForTesting(AspuMaker maker)
{
    std::lock_guard<std::mutex> guard(MakerLock());
    Maker() = std::move(maker);
}

std::unique_ptr<CAspu> CreateAspu(int type)
{
    std::unique_ptr<CAspu> unit;
    std::function<void(CAspu*)> made;
    {
        // The maker, unlike the watchers, runs with the lock held, so it must not call CreateAspu,
        // AspuGoing or the setters: std::mutex is not recursive.
        std::lock_guard<std::mutex> guard(MakerLock());
        if (Maker())
            unit = Maker()(type);
        made = FactoryUnitWatchers().made;
    }
    if (!unit)
        unit = MakeFactoryUnit(type);
    // A type nobody makes leaves the unit null, and the watcher hears nothing of it.
    if (made && unit)
        made(unit.get());
    return unit;
}

namespace {

// Each AspuType value has a case here; a number outside the enum, such as 8, gives null. A new
// type needs its case, or CreateAspu returns null for it.
std::unique_ptr<CAspu> MakeFactoryUnit(int type)
{
    switch (type) {
    case kAspuWaveOut: return std::make_unique<CAspuWaveOut>();
    case kAspuAnaCDRipper: return std::make_unique<CAspuAnaCDRipper>();
    case kAspuCDPlayer: return std::make_unique<CAspuCDPlayer>();
    case kAspuDigCDRipper: return std::make_unique<CAspuDigCDRipper>();
    case kAspuFileWriter: return std::make_unique<CAspuFileWriter>();
    case kAspuPcmFreqConverter: return std::make_unique<CAspuPcmFreqConverter>();
    case kAspuPushSource: return std::make_unique<CAspuPushSource>();
    case kAspuWaveReader: return std::make_unique<CAspuWaveReader>();
    case kAspuMp3Decoder: return std::make_unique<CAspuMp3Decoder>();
    case kAspuMp3FileReader: return std::make_unique<CAspuMp3FileReader>();
    case kAspuMp3FrameValidator: return std::make_unique<CAspuMp3FrameValidator>();
    case kAspuZovEncoder: return std::make_unique<CAspuZovEncoder>();
    case kAspuSdTrackDecoder: return std::make_unique<CAspuSdTrackDecoder>();
    case kAspuSdWriter: return std::make_unique<CAspuSdWriter>();
    case kAspuZovDecoder: return std::make_unique<CAspuZovDecoder>();
    case kAspuSdDecoder: return std::make_unique<CAspuSdDecoder>();
    case kAspuZovMp3Decoder: return std::make_unique<CAspuZovMp3Decoder>();
    case kAspuZovFileReader: return std::make_unique<CAspuZovFileReader>();
    default: return nullptr;
    }
}

}  // namespace
