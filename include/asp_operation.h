// A stream operation of the audio stream processor: one playback, rip or conversion, made by one of its
// factory exports and driven from the GUI thread. Status from the processing units' threads reaches the
// event manager as the notices below (IEventManager::OnNotify).
#pragma once

#include <cstdint>
#include <cstdio>

#include "zov_object.h"

class IEventManager;
class StreamEngine;

// The kind of content an operation handles; a track's TrackContentType equals it (-1: none registered).
enum AspOperationKind : int32_t {
    kAspKindCd = 0,
    kAspKindOwnAac = 1,
    kAspKindMp3 = 2,
    kAspKindCardTrack = 3,
    kAspKindWave = 4,
    kAspKindPushedPcm = 5,
};

// Stream notice types of IEventManager::OnNotify.
enum AspStreamEvent : int32_t {
    kNoticePosition = 13,
    kNoticeProgress = 14,
    kNoticeBytesWritten = 15,
    kNoticeFinished = 16,
    kNoticePlayState = 18,
    kNoticeOutputBlockPlayed = 19,
};

// The settings record of IAspOperation::SetSoundEffects.
struct AspSoundEffects {
    int32_t bands[10];  // equaliser band gain indices
    int32_t reverbLevel;
    int32_t reverbPreset;
    int32_t surroundFilter;
};

class IAspOperation : public IZovObject {
public:
    virtual HRESULT Init(const char* description, IEventManager* sink, int32_t unused) = 0;
    virtual HRESULT Play(const char* reference, int32_t startTime, int32_t startAddress, int32_t endTime,
                         int32_t endAddress) = 0;
    virtual HRESULT Rip(FILE* output, int32_t hostAdapter, int32_t target, int32_t lun, int32_t readCommand,
                        int32_t framesPerRead, int32_t readPause, int32_t trackIndex, int32_t firstSector,
                        int32_t lastSector, int32_t deemphasis, int32_t progressCode, const int32_t* settings) = 0;
    virtual HRESULT Convert(FILE* output, FILE* input, int32_t inputSize, int32_t formatValue,
                            int32_t progressCode, const int32_t* bitRate) = 0;
    virtual HRESULT Reserved1() = 0;  // E_NOTIMPL
    virtual HRESULT IsPlaying(int32_t* out) = 0;
    virtual HRESULT IsPaused(int32_t* out) = 0;
    virtual HRESULT TogglePause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT SetEventSink(IEventManager* sink) = 0;
    virtual HRESULT GetEventSink(IEventManager** out) = 0;
    virtual HRESULT GetKind(int32_t* out) = 0;
    virtual HRESULT GetDescription(BSTR* out) = 0;
    virtual HRESULT GetContentId(uint8_t out[32]) = 0;
    virtual HRESULT GetFormat(int32_t* sampleRate, int32_t* bitsOrBitRate, int32_t* channels, int32_t* dataOffset,
                              int32_t* bitRate, int32_t* bitRate2) = 0;
    virtual HRESULT SetFormat(int32_t sampleRate, int32_t bits, int32_t channels, int32_t bitRate,
                              int32_t bitRate2) = 0;
    virtual HRESULT GetOutputLength(int32_t* count, int32_t* second) = 0;
    virtual HRESULT SetUserWord(int32_t word) = 0;
    virtual HRESULT Reserved2() = 0;  // E_NOTIMPL
    virtual HRESULT SetSoundEffects(const AspSoundEffects* settings) = 0;
    virtual HRESULT EnableSoundEffects(int32_t on) = 0;

    // Run by the last Release before the destructor.
    virtual void Close() = 0;
    void FinalRelease() override { Close(); }
    virtual StreamEngine* GetEngine() = 0;
    virtual void OnFinished(bool abnormal) = 0;
    virtual HRESULT StopEngine() = 0;
    virtual HRESULT ReleaseEngine(int32_t reason) = 0;
    virtual void OnPosition(int32_t position) = 0;
    virtual void OnProgress(int32_t value) = 0;
    virtual void OnSourceDrained() = 0;
    // The first error code the current or last run reported to the sink, 0 when it reported none: a job
    // keeps no content file of a run that failed.
    virtual int32_t RunError() = 0;
};
