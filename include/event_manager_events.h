// The numbered events the event manager fires to its listeners, and the record each one carries. A
// record lives only for the duration of IEventListener::OnEvent; a listener copies what it keeps.
#pragma once

#include <cstdint>

#include "platform/types.h"

class ITrack;
class IAspOperation;

enum EventManagerEvent : int32_t {
    kEventPageRedraw = 0,          // RECT; empty when the current page changes
    kEventStreamOpening = 1,       // EventText
    kEventPlaying = 2,             // EventText
    kEventTrackEnded = 3,          // EventText
    kEventStopped = 4,             // EventText
    kEventPosition = 5,            // EventPositionRecord
    kEventProgress = 6,            // EventProgressRecord
    kEventBytesWritten = 7,        // EventPositionRecord {track number, total bytes}
    kEventPaused = 8,              // EventText, or EventPositionRecord for a position while paused
    kEventResumed = 9,             // EventText
    kEventPageActivated = 10,      // EventText
    kEventTrackChanged = 12,       // EventTrackChangedRecord, or null when the stream moved on itself
    kEventError = 15,              // AspErrorEvent
    kEventPageExit = 16,           // EventText
    kEventPageLevel1Mode = 17,     // EventText
    kEventPageGoto = 18,           // EventGotoPageRecord
    kEventPagePlay = 19,           // EventPlayRecord
    kEventPageSlideshow = 20,      // EventText: the page sequence's name
    kEventNamedSequenceShown = 21, // EventText: the name, at most 255 characters
    kEventPageMenu = 22,           // EventText
    kEventPageTitle = 23,          // EventText
    kEventJobFinished = 26,        // EventFinishedRecord
    kEventTrackAdded = 27,         // TrackAddedEvent
    kEventStreamAdded = 28,        // StreamAddedEvent
    kEventCardArrived = 29,        // DeviceEventRecord
    kEventCardRemoved = 30,        // DeviceEventRecord
    kEventCardChanged = 31,        // DeviceEventRecord
    kEventOutputBlockPlayed = 35,  // EventOutputBlockRecord
};

// The text record of most events; "empty" is a first byte of 0.
struct EventText {
    char text[256];
};

struct EventPositionRecord {
    int32_t trackNumber;
    int32_t position;  // ms, or total bytes for event 7
};

struct EventProgressRecord {
    int32_t code;  // the progress code given to the operation (other operations: the track number)
    int32_t value;
};

struct EventTrackChangedRecord {
    int32_t position;  // new 1-based position in the title's play order
    int32_t reserved;  // 0
};

struct EventGotoPageRecord {
    int32_t page;
};

struct EventPlayRecord {
    int32_t position;  // 1-based track position; -1: the track number last reported by the stream
    int32_t start;     // ms
};

enum EventFinishedOutcome : int32_t { kFinishedAbnormal = 2, kFinishedNormal = 3 };

struct EventFinishedRecord {
    int32_t reserved1;
    int32_t reserved2;
    int32_t outcome;  // EventFinishedOutcome
};

struct AspErrorEvent {
    int32_t code;
    int32_t detail;
    BSTR text;
};

struct TrackAddedEvent {
    ITrack* track;
};

struct StreamAddedEvent {
    IAspOperation* operation;
};

// Device numbers are the card device plug-in's slot numbers (1-10).
struct DeviceEventRecord {
    int32_t device;
    int32_t drive;
};

// The played block's wave header, pointer-sized.
struct EventOutputBlockRecord {
    uintptr_t waveHeader;
};
