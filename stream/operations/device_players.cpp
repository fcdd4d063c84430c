// The players of devices and outside sources: the audio-CD player (export 4), the memory-card track player
// (7) and the pushed-PCM player (11).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "card_device.h"
#include "content_model.h"
#include "core/util/references.h"
#include "stream/engine/graph_templates.h"
#include "stream/module/device_plugin.h"
#include "stream/operations/card_track_format.h"
#include "stream/operations/operation_factories.h"
#include "stream/operations/param_list.h"
#include "stream/operations/pcm_producer.h"
#include "stream/operations/players.h"

namespace asp {
namespace {

// Null until SetPcmProducerFactory is called; a push player that needs a new producer then fails
// with E_INVALIDARG.
PcmProducerFactory g_producerFactory = nullptr;

// Plays CD tracks through one engine shared by all instances. Stopping pauses the engine and
// starts the linger timer, so a following play from the same drive can skip opening it again.
class CAspAudioCDPlayer final : public CAspPlayer {
public:
    CAspAudioCDPlayer() : CAspPlayer(kAspKindCd) {}

    HRESULT Play(const char*, int32_t startTime, int32_t, int32_t, int32_t) override
    {
        // Sent before the label is parsed, so it goes out even when Play then fails.
        FireStreamEvent(kNoticePlayState, 0, 0);
        std::string label = description_;
        // sscanf compares literal letters by case, so the label is raised first: "d:\track07.cda"
        // yields drive D and track 7. The cast to unsigned char is needed because toupper is
        // undefined for negative values.
        for (char& c : label)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        char drive = 0;
        int track = 0;
        if (std::sscanf(label.c_str(), "%c:\\TRACK%02d.CDA", &drive, &track) != 2)
            return E_FAIL;
        track_ = track;
        endTrack_ = ContinuousEnd(track);
        start_ = startTime;

        StreamEngine* engine = GetEngine();
        bool keep = false;
        // A running timer of this kind means a CD engine is lingering. It is kept only for the
        // same drive; for another drive it is closed here and opened anew below.
        if (FlushLingerTimer(this)) {
            StopLingerTimer(this);
            if (drive == LastDrive()) {
                engine->ClearStarted();
                keep = true;
            } else {
                ReleaseEngine(kReleaseNewPlay);
            }
        }
        if (!keep) {
            // The drive text has to be set before Open. It is kept in a member because the engine
            // is given its address, which must not point to a local of this call.
            labelText_ = label;
            const int id = 203;
            void* value = labelText_.data();
            if (engine->SetParam(1, &id, &value) != 0)
                return E_FAIL;
            if (engine->Open() != 0) {
                engine->Close();
                return E_FAIL;
            }
        }
        // Recorded only once the engine is open for this drive, as the next Play compares against
        // it.
        LastDrive() = drive;
        AttachCallbacks(true);
        ParamList list;
        // These go in on both paths, so a kept engine also gets the new track range and start
        // time.
        list.Add(200, &track_), list.Add(201, &endTrack_), list.Add(30, &start_);
        if (engine->SetParam(list.Count(), list.ids.data(), list.values.data()) != 0)
            return E_FAIL;
        if (engine->Start() != 0) {
            engine->End();
            engine->Close();
            AttachCallbacks(false);
            return E_FAIL;
        }
        OnPlayStarted(startTime);
        return S_OK;
    }

    HRESULT GetFormat(int32_t* rate, int32_t* bits, int32_t* channels, int32_t*, int32_t* a, int32_t* b) override
    {
        // CD play reports no rate, bits or bit rates, only two channels. Null outputs are skipped
        // and the unnamed data offset is left untouched.
        for (int32_t* out : {rate, bits, a, b})
            if (out)
                *out = 0;
        if (channels)
            *channels = 2;
        return S_OK;
    }
    HRESULT StopEngine() override
    {
        StreamEngine* engine = GetEngine();
        if (engine->IsStarted()) {
            // Starting the timer also makes this player its owner, and an earlier owner is told to
            // release its engine. Only a started engine lingers.
            StartLingerTimer(this);
            if (!engine->IsPaused())
                engine->Pause();
        }
        AttachCallbacks(false);
        return S_OK;
    }
    HRESULT ReleaseEngine(int32_t reason) override
    {
        // These two reasons come from StartLingerTimer and StopLingerTimer when the timer changes
        // hands. Other reasons, such as kReleaseNewPlay, go on to end and close the engine.
        if (reason == kReleaseOtherTakesTimer || reason == kReleaseTimerStoppedByOther)
            return S_OK;  // the CD engine stays paused
        StreamEngine* engine = Engine().engine;
        if (engine == nullptr)
            return S_OK;
        if (engine->IsStarted())
            engine->End();
        engine->Close();
        return S_OK;
    }
    void OnPosition(int32_t position) override
    {
        StreamEngine* engine = Engine().engine;
        // While the timer runs for this kind, positions are held back, since the engine is stopped
        // from the user's view. The check has a side effect: a lingering player of another kind
        // gets its timer call at once.
        if (engine != nullptr && engine->IsStarted() && !FlushLingerTimer(this))
            CAspPlayer::OnPosition(position);
    }

protected:
    ClassEngine& Engine() override
    {
        // A function-level static gives the class one engine that outlives the single players.
        static ClassEngine engine(kGraphCdPlay);
        return engine;
    }

private:
    static char& LastDrive()
    {
        // Shared like the engine, because it describes what that engine has open. The initial 0
        // matches no drive letter.
        static char drive = 0;
        return drive;
    }

    // One continuous play runs to where the title's last track begins, when the title is a CD's and plays
    // in list order without a slideshow.
    int32_t ContinuousEnd(int32_t track)
    {
        IEventManager* sink = EventSink();
        ITitle* title = nullptr;
        if (sink == nullptr || sink->GetCurrentTitle(&title) != S_OK || title == nullptr)
            return track + 1;
        // The presets choose the fallback: a call that fails without writing leaves a kind of 0, a
        // mode of 0 or an interval of -1, and each ends the play after one track.
        int32_t kind1 = 0, mode = 0, interval = -1, count = 0;
        title->IsKind1(&kind1);
        title->GetPlayMode(&mode);
        sink->GetSlideshowInterval(&interval);
        // The low byte of the mode must be 1 and bits 8 to 11 must not be 3: 0x0001 passes, 0x0301
        // does not.
        if (!kind1 || (mode & 0xFF) != 1 || ((mode >> 8) & 0x0F) == 3 || interval != 0)
            return track + 1;
        title->GetTrackCount(&count);
        // The end is the first track not played. In a title of 12 tracks, track 3 gives 12, so the
        // last track gets a play of its own; track 12 itself gives 13.
        return count == track ? track + 1 : count;
    }

    int32_t track_ = 0, endTrack_ = 0, start_ = 0;
    std::string labelText_;
};

// The catalogue's handle of the card's `number`th track (1 = first in the card's track list).
bool CardTrackHandle(uint32_t device, uint32_t number, const CatalogControlInterface* catalog, PD_Handle* out)
{
    void* table = nullptr;
    // GetControlInterface reports success with 1, the table functions below with 0. Their order is
    // fixed, as each call needs what the one before it delivered: device info, catalogue, then
    // track.
    if (GetControlInterface(static_cast<int>(device), kDeviceControlSelector, &table) != 1 || table == nullptr)
        return false;
    PD_DeviceInfo* info = nullptr;
    PD_Handle catalogue = nullptr;
    return static_cast<const DeviceControlInterface*>(table)->GetDeviceInfo(device, &info) == 0 && info != nullptr &&
           catalog->GetCatalog(info, &catalogue) == 0 && catalog->GetPlaylistTrack(catalogue, number, out) == 0 &&
           *out != nullptr;
}

// Plays memory-card tracks on one engine shared by the class. The engine's current pointer names
// the player it was last opened for, and that decides who may reuse or close it.
class CAspSdCardPlayer final : public CAspPlayer {
public:
    CAspSdCardPlayer() : CAspPlayer(kAspKindCardTrack) {}

    HRESULT GetFormat(int32_t* rate, int32_t* bits, int32_t* channels, int32_t* dataOffset, int32_t* a,
                      int32_t* b) override
    {
        const bool set = format_.set;
        // Without a set format the outputs still receive usable defaults although the result is
        // E_FAIL. Play relies on this and ignores the result.
        if (rate)
            *rate = set ? format_.sampleRate : 44100;
        if (bits)
            *bits = set ? format_.bits : 16;
        if (channels)
            *channels = set ? format_.channels : 2;
        // Written only when no format is set, so the caller must initialize it.
        if (dataOffset && !set)
            *dataOffset = 0;
        if (a)
            *a = set ? format_.bitRate : 0;
        if (b)
            *b = set ? format_.bitRate2 : 0;
        return set ? S_OK : E_FAIL;
    }

    HRESULT Play(const char*, int32_t startTime, int32_t, int32_t, int32_t) override
    {
        uint32_t device = 0, track = 0;
        if (!zov::IsCardUrl(description_) || !zov::ParseCardUrl(description_, &device, &track))
            return E_INVALIDARG;
        void* reader = nullptr;
        void* catalog = nullptr;
        if (GetControlInterface(static_cast<int>(device), kTrackReaderControlSelector, &reader) != 1 ||
            reader == nullptr ||
            GetControlInterface(static_cast<int>(device), kCatalogControlSelector, &catalog) != 1 ||
            catalog == nullptr)
            return E_INVALIDARG;
        int32_t dataOffset = 0, a = 0, b = 0;
        GetFormat(&rate_, &bits_, &channels_, &dataOffset, &a, &b);
        // The reference names the track by its place in the card's track list; the reader takes the
        // catalogue's handle of it, and the track's own rate and channels decide the output.
        PD_Handle handle = nullptr;
        if (!CardTrackHandle(device, track, static_cast<const CatalogControlInterface*>(catalog), &handle))
            return E_INVALIDARG;
        // With 44100 Hz stereo as fallback, a catalogue entry of 22050 Hz mono plays as such,
        // while 96000 Hz keeps 44100. Bits always come from the fallback.
        const CardTrackFormat own = TrackFormatFromCatalog(static_cast<const CatalogControlInterface*>(catalog),
                                                           handle, CardTrackFormat{rate_, bits_, channels_});
        rate_ = own.rate, channels_ = own.channels;
        track_ = static_cast<int32_t>(track);
        start_ = startTime;
        reader_ = reader;
        catalog_ = catalog;
        ParamList list;
        // The handle and the two interface tables are passed as they are, the numbers by the
        // address of members, which outlast this call.
        list.Add(800, handle), list.Add(801, &start_), list.Add(802, reader_), list.Add(804, catalog_);
        list.Add(805, &bits_), list.Add(806, &channels_), list.Add(807, &rate_);
        StreamEngine* engine = GetEngine();
        if (engine->SetParam(list.Count(), list.ids.data(), list.values.data()) != 0)
            return kEngineCannotOpen;
        bool keep = false;
        if (FlushLingerTimer(this)) {
            // If another card player owns the timer, this call makes it release the shared engine
            // and clear current. The test below must come afterwards: only a player that was
            // itself lingering finds current still set and may skip Open.
            StopLingerTimer(this);
            if (Engine().current == this) {
                engine->End();
                keep = true;
            }
        }
        if (!keep && engine->Open() != 0) {
            engine->Close();
            return kEngineCannotOpen;
        }
        Engine().current = this;
        AttachCallbacks(true);
        // A failed start is undone completely, so no callbacks stay attached to a closed engine.
        if (engine->Start() != 0) {
            engine->End();
            AttachCallbacks(false);
            engine->Close();
            return E_FAIL;
        }
        OnPlayStarted(startTime);
        return S_OK;
    }

    HRESULT StopEngine() override
    {
        StreamEngine* engine = GetEngine();
        if (engine->IsStarted()) {
            StartLingerTimer(this);
            if (!engine->IsPaused())
                engine->Pause();
            if (IEventManager* sink = EventSink())
                sink->OnNotify(kNoticePlayState, 4, 0, 0);
        }
        AttachCallbacks(false);
        return S_OK;
    }
    HRESULT ReleaseEngine(int32_t) override
    {
        ClassEngine& engine = Engine();
        // A player that no longer holds the engine must not close it, as that would cut off
        // another one's playback.
        if (engine.current != nullptr && engine.current != this)
            return S_OK;
        if (engine.engine != nullptr) {
            engine.engine->End();
            engine.engine->Close();
        }
        engine.current = nullptr;
        return S_OK;
    }

protected:
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphSdCardPlay);
        return engine;
    }

private:
    int32_t rate_ = 0, bits_ = 0, channels_ = 0, track_ = 0, start_ = 0;
    void* reader_ = nullptr;
    void* catalog_ = nullptr;
};

// Plays PCM that a producer writes into the engine. The player owns the producer, and engine and
// producer have to be started, paused and released together.
class CAspPushPlayer final : public CAspPlayer {
public:
    CAspPushPlayer() : CAspPlayer(kAspKindPushedPcm) {}

    HRESULT Init(const char* description, IEventManager* sink, int32_t unused) override
    {
        // A producer belongs to the old description. Dropping it also keeps the next Play off the
        // reuse path.
        producer_.reset();
        drained_ = false;
        return CAspPlayer::Init(description, sink, unused);
    }

    HRESULT GetFormat(int32_t* rate, int32_t* bits, int32_t* channels, int32_t*, int32_t* a, int32_t* b) override
    {
        // Unlike the card player, this one leaves the outputs untouched when no format is set.
        if (!format_.set)
            return E_FAIL;
        for (auto [out, value] : {std::pair{rate, format_.sampleRate}, {bits, format_.bits},
                                  {channels, format_.channels}, {a, format_.bitRate}, {b, format_.bitRate2}})
            if (out)
                *out = value;
        return S_OK;
    }

    HRESULT Play(const char*, int32_t startTime, int32_t, int32_t, int32_t) override
    {
        zov::ResolvedPackUrl resolved;
        // A plain description is used as the path with offset and length 0; a pack reference is
        // replaced by the file and range it resolves to.
        std::string path = description_;
        uint32_t offset = 0, length = 0;
        if (zov::ResolvePackUrl(description_, resolved, EventSink())) {
            path = resolved.path;
            offset = resolved.offset;
            length = resolved.size;
        }
        ClassEngine& engine = Engine();
        // The other player drops its producer and closes the shared engine before this one opens
        // it.
        if (engine.current != nullptr && engine.current != this)
            engine.current->ReleaseEngine(kReleaseTimerFired);
        // Reuse needs all three: this player still holds the engine, its producer exists and the
        // timer is running for this kind.
        const bool reuse = engine.current == this && producer_ != nullptr && FlushLingerTimer(this);
        if (!reuse) {
            producer_.reset();
            if (path.empty() || g_producerFactory == nullptr ||
                (producer_ = g_producerFactory(path.c_str(), offset, length)) == nullptr)
                return E_INVALIDARG;
        }
        drained_ = false;
        StreamEngine* stream = GetEngine();
        // A lingering engine is ended but not closed, so Open is skipped; the paused producer is
        // kept as well.
        if (reuse) {
            StopLingerTimer(this);
            stream->End();
        } else if (stream->Open() != 0) {
            stream->Close();
            producer_.reset();
            return kEngineCannotOpen;
        }
        engine.current = this;
        AttachCallbacks(true);
        // Passed by address so that SetParam can fill them in. Connect then hands them to the
        // producer, which is why it must follow SetParam.
        AspPushWriteFn write = nullptr;
        AspPushQueryFreeFn room = nullptr;
        AspPushEndFn end = nullptr;
        void* context = nullptr;
        start_ = startTime;
        ParamList list;
        list.Add(904, &write), list.Add(905, &room), list.Add(906, &end), list.Add(907, &context);
        if (format_.set) {
            rate_ = format_.sampleRate, bits_ = format_.bits, channels_ = format_.channels;
            list.Add(900, &rate_), list.Add(901, &bits_), list.Add(902, &channels_);
        }
        list.Add(30, &start_);
        HRESULT result = S_OK;
        // The first failing step sets the result and skips the rest. The producer begins only
        // after the engine has started, so its data meets a running stream; a reused one was
        // paused by StopEngine and is resumed instead.
        if (stream->SetParam(list.Count(), list.ids.data(), list.values.data()) != 0)
            result = kEngineRefusesParameters;
        else if (!producer_->Connect(write, room, end, context))
            result = kEngineCannotOpen;
        else if (stream->Start() != 0)
            result = kEngineCannotStart;
        else if (!producer_->Position(startTime) || !(reuse ? producer_->Resume() : producer_->Start()))
            result = kEngineCannotOpen;
        // Rolls back whichever steps succeeded. Without a producer the next Play cannot take the
        // reuse path and opens the engine anew.
        if (result != S_OK) {
            if (stream->IsStarted())
                stream->End();
            AttachCallbacks(false);
            stream->Close();
            producer_.reset();
            return result;
        }
        OnPlayStarted(startTime);
        return S_OK;
    }

    HRESULT TogglePause() override
    {
        StreamEngine* stream = GetEngine();
        // Read before the base class toggles, because afterwards the answer would be reversed.
        const bool resuming = stream->IsPaused();
        CAspPlayer::TogglePause();
        if (producer_ != nullptr) {
            if (resuming)
                producer_->Resume();
            else if (!producer_->Pause())
                drained_ = true;
        }
        return S_OK;
    }

    HRESULT StopEngine() override
    {
        StreamEngine* stream = GetEngine();
        // A drained source leaves nothing to resume, so the engine is closed at once; otherwise it
        // is paused and lingers for a replay.
        if (drained_) {
            ReleaseEngine(kReleaseTimerFired);
        } else if (stream->IsStarted() && Engine().current == this) {
            StartLingerTimer(this);
            if (!stream->IsPaused())
                stream->Pause();
            if (producer_ != nullptr && !producer_->Pause()) {
                drained_ = true;
                ReleaseEngine(kReleaseTimerFired);
            }
        }
        // A release that took effect has reset the producer, so this notice goes out only for an
        // engine that was kept.
        if (producer_ != nullptr && stream->IsStarted()) {
            if (IEventManager* sink = EventSink())
                sink->OnNotify(kNoticePlayState, 4, 0, 0);
        }
        AttachCallbacks(false);
        return S_OK;
    }

    HRESULT ReleaseEngine(int32_t) override
    {
        ClassEngine& engine = Engine();
        if (engine.current != nullptr && engine.current != this)
            return S_OK;
        // The producer goes first, since it holds the write functions of the engine that is about
        // to close.
        producer_.reset();
        if (engine.engine != nullptr) {
            engine.engine->End();
            engine.engine->Close();
        }
        engine.current = nullptr;
        return S_OK;
    }

    // Reached through the window procedure on kAspuStatusDrained. It only sets the flag;
    // StopEngine acts on it.
    void OnSourceDrained() override { drained_ = true; }

protected:
    ClassEngine& Engine() override
    {
        static ClassEngine engine(kGraphPushPlay);
        return engine;
    }

private:
    std::unique_ptr<IPcmProducer> producer_;
    bool drained_ = false;
    int32_t rate_ = 0, bits_ = 0, channels_ = 0, start_ = 0;
};

}  // namespace

// Takes effect when a Play next needs a new producer; existing producers are kept.
void SetPcmProducerFactory(PcmProducerFactory factory)
{
    g_producerFactory = factory;
}

PcmProducerFactory CurrentPcmProducerFactory()
{
    return g_producerFactory;
}

}  // namespace asp

extern "C" HRESULT CAspAudioCDPlayer_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspAudioCDPlayer>(out);
}

extern "C" HRESULT CAspSdCardPlayer_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspSdCardPlayer>(out);
}

extern "C" HRESULT CAspPushPlayer_CoCreateInstance(IAspOperation** out)
{
    return ZovCreateInstance<asp::CAspPushPlayer>(out);
}
