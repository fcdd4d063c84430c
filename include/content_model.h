// The content model's interfaces: titles, tracks, their enumerators and the presentation objects.
// Titles and tracks are made by the core's factory exports (6 and 10); getters hand out pointers without
// a reference, creating operations (enumerators) hand out one.
#pragma once

#include <cstdint>

#include "zov_object.h"

class IContentLibrary;
class IEventManager;
class IGraphicButton;
class IMarker;
class IMenuPage;
class IPageController;
class IPageSequence;
class IFileItem;
class ITitle;
class ITrack;

// The shape of every enumerator of the core. Next copies up to `count` items from the cursor (no
// references added), sets *fetched, and answers 1 when fewer than `count` were left, else 0; Skip
// answers 1 when the end came first.
template <class Item>
class IZovEnumerator : public IZovObject {
public:
    virtual HRESULT Clone(IZovEnumerator** out) = 0;
    virtual HRESULT Next(uint32_t count, Item** items, uint32_t* fetched) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
};

using IEnumTracks = IZovEnumerator<ITrack>;
using IEnumTitles = IZovEnumerator<ITitle>;
using IEnumPages = IZovEnumerator<IMenuPage>;
using IEnumPageSequences = IZovEnumerator<IPageSequence>;

// Enumerator over a tag -> value map; Next hands out the pair as two new BSTRs.
class IEnumMetadata : public IZovObject {
public:
    virtual HRESULT Clone(IEnumMetadata** out) = 0;
    virtual HRESULT Next(BSTR* tag, BSTR* value) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
};

// Owned by a button, not reference counted.
class ICommandText {
public:
    virtual HRESULT SetText(const char* text) = 0;
    virtual const char* GetText() = 0;  // "" when none was set
    virtual ~ICommandText() = default;
};

// Page controllers (core factory exports 5 and 9): the menu and slideshow behaviour of a page sequence.
class IPageController : public IZovObject {
public:
    virtual HRESULT Init(IEventManager* eventManager, int32_t kind, const char* name) = 0;
    virtual int32_t GetKind() = 0;
    virtual const char* GetName() = 0;  // the controller's own text, "" when none
    // Notices and input as four ints; always 0.
    virtual HRESULT OnInput(int32_t type, intptr_t code, int32_t p1, int32_t p2) = 0;
    virtual HRESULT OnStart() = 0;
    virtual HRESULT SetPageSequence(IPageSequence* sequence) = 0;
    virtual HRESULT ExecuteCommand(ICommandText* command, IMenuPage* page) = 0;
};

// `TitleKind`: 0 package file, 1, 2 and 3 card titles (3 a card playlist).
class ITitle : public IZovObject {
public:
    virtual HRESULT Init(IContentLibrary* library, int32_t kind, int32_t readOnly, const char* sourceReference) = 0;
    virtual HRESULT SetName(const char* text) = 0;
    virtual HRESULT GetName(BSTR* out) = 0;
    virtual HRESULT SetArtist(const char* text) = 0;
    virtual HRESULT GetArtist(BSTR* out) = 0;
    virtual HRESULT SetRomanizedName(const char* text) = 0;
    virtual HRESULT GetRomanizedName(BSTR* out) = 0;
    virtual HRESULT SetRomanizedArtist(const char* text) = 0;
    virtual HRESULT GetRomanizedArtist(BSTR* out) = 0;
    virtual HRESULT SetUpc(const char* text) = 0;
    virtual HRESULT GetUpc(BSTR* out) = 0;
    virtual HRESULT SetPackagePath(const char* text) = 0;
    virtual HRESULT GetPackagePath(BSTR* out) = 0;
    virtual HRESULT SetCreationDate(const char* text) = 0;
    virtual HRESULT GetCreationDate(BSTR* out) = 0;
    virtual HRESULT SetSourceCookie(int32_t cookie) = 0;
    virtual HRESULT GetSourceCookie(int32_t* out) = 0;
    virtual HRESULT AddTrack(ITrack* track) = 0;
    virtual HRESULT GetTrackCount(int32_t* out) = 0;
    virtual HRESULT GetTrackAt(int32_t position, ITrack** out) = 0;
    virtual HRESULT FindTrackByIsrc(const char* isrc, ITrack** out) = 0;
    virtual HRESULT FindTrackByAudioCel(const char* reference, ITrack** out) = 0;
    virtual HRESULT RemoveAllTracks() = 0;
    virtual HRESULT RemoveTrack(ITrack* track) = 0;
    virtual HRESULT SetCurrentPosition(int32_t position) = 0;
    virtual HRESULT SetStopPosition(int32_t position) = 0;
    virtual HRESULT GetCurrentTrack(ITrack** out) = 0;
    virtual HRESULT GetCurrentPosition(int32_t* out) = 0;
    virtual HRESULT GetPositionOfTrack(ITrack* track, int32_t* out) = 0;
    virtual HRESULT CreateTrackEnumerator(IEnumTracks** out) = 0;
    virtual HRESULT AddPageSequence(IPageSequence* sequence) = 0;
    virtual HRESULT FindPageSequenceAt(int32_t trackPosition, int32_t position, int32_t inTrack,
                                       IPageSequence** out) = 0;
    virtual HRESULT FindPageSequenceByNameAt(const char* name, int32_t trackPosition, int32_t position,
                                             int32_t inTrack, IPageSequence** out) = 0;
    virtual HRESULT FindPageSequenceByName(const char* name, int32_t trackPosition, int32_t inTrack,
                                           IPageSequence** out) = 0;
    virtual HRESULT FindPageSequenceById(int32_t id, int32_t inTracks, IPageSequence** out) = 0;
    virtual HRESULT PreloadPresentation(ITrack* track) = 0;

    // Play operations.
    virtual HRESULT PlayAt(int32_t position, int32_t startTime, int32_t startAddress) = 0;
    virtual HRESULT PlayPosition(int32_t position) = 0;
    virtual HRESULT PlayFirst() = 0;
    virtual HRESULT StartPlayback(int32_t playMode) = 0;
    virtual HRESULT SetPlayMode(int32_t mode, int32_t apply, int32_t shuffleKind) = 0;
    virtual HRESULT SetPlayModeOnly(int32_t mode, int32_t ignored, int32_t shuffleKind) = 0;
    virtual HRESULT SetPlayModeDefault(int32_t mode) = 0;
    virtual HRESULT Shuffle(int32_t kind) = 0;
    virtual HRESULT ShuffleFlag(int32_t kind) = 0;
    virtual HRESULT GetPlayMode(int32_t* out) = 0;
    virtual HRESULT TogglePause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT HasNext(int32_t* out) = 0;
    virtual HRESULT PlayNext() = 0;
    virtual HRESULT PlayPrevious() = 0;
    virtual HRESULT PlayNextAgain() = 0;
    virtual HRESULT PlayTrackBetweenMarkers(ITrack* track, IMarker* from, IMarker* to) = 0;
    virtual HRESULT PlayTrack(ITrack* track, int32_t startTime, int32_t startAddress, int32_t endTime,
                              int32_t endAddress) = 0;
    virtual HRESULT PlayTrackAt(int32_t position, int32_t startTime, int32_t startAddress, int32_t endTime,
                                int32_t endAddress) = 0;
    virtual HRESULT Reserved1() = 0;  // E_NOTIMPL
    virtual HRESULT Reserved2() = 0;  // E_NOTIMPL

    virtual HRESULT IsKind1(int32_t* out) = 0;
    virtual HRESULT IsOnCard(int32_t* out) = 0;

    // Card playlist operations.
    virtual HRESULT UpdateOnCardDefault() = 0;
    virtual HRESULT UpdateOnCard(int32_t updateTexts) = 0;
    virtual HRESULT CreateOnCardDefault(int32_t device) = 0;
    virtual HRESULT CreateOnCard(int32_t device, int32_t updateTexts) = 0;

    // Package writing.
    virtual HRESULT WritePackage(const char* path, int32_t singleTrack) = 0;
    virtual HRESULT SavePackage(const char* path) = 0;
    virtual HRESULT WriteTrackPackage(const char* path) = 0;

    virtual HRESULT AddLinkedTrack(ITrack* track) = 0;
    virtual HRESULT FindTrackByPath(const char* path, ITrack** out) = 0;
    virtual HRESULT FindLinkedTrack(const char* key, ITrack** out) = 0;
    virtual HRESULT IsWritable(int32_t* out) = 0;
    virtual HRESULT SetWritable(int32_t writable) = 0;
    virtual HRESULT GetKind(int32_t* out) = 0;
    virtual HRESULT SetMetadata(const char* tag, const char* value) = 0;
    virtual HRESULT GetMetadata(const char* tag, BSTR* out) = 0;
    virtual HRESULT CreateMetadataEnumerator(IEnumMetadata** out) = 0;
    virtual HRESULT SetUserData(const char* tag, const char* value) = 0;
    virtual HRESULT GetUserData(const char* tag, BSTR* out) = 0;
    virtual HRESULT CreateUserDataEnumerator(IEnumMetadata** out) = 0;
    virtual HRESULT SetRomanizedMetadata(const char* tag, const char* value) = 0;
    virtual HRESULT GetRomanizedMetadata(const char* tag, BSTR* out) = 0;
    virtual HRESULT CreateRomanizedMetadataEnumerator(IEnumMetadata** out) = 0;
    virtual HRESULT DeletePackage() = 0;
};
