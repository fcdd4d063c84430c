// The content model's interfaces: titles, tracks, their enumerators and the presentation objects.
// Titles and tracks are made by the core's factory exports (6 and 10); getters hand out pointers without
// a reference, creating operations (enumerators) hand out one.
#pragma once

#include <cstdint>

#include "zov_object.h"

class CButtonCursor;
class IEnumTexts;  // laid out with the track's text map
struct AspSoundEffects;
struct CdRipSettings;      // the CD settings record of a rip
struct EmbeddedFileList;   // paths of the picture files to embed in a content file
struct TrackRipRecord;     // what a CD rip reads: drive, track and sectors
class IAspOperation;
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
using IEnumMarkers = IZovEnumerator<IMarker>;
using IEnumFileItems = IZovEnumerator<IFileItem>;
using IEnumTitles = IZovEnumerator<ITitle>;
using IEnumMenuPages = IZovEnumerator<IMenuPage>;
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

// Directions of button neighbours and selection moves.
enum ButtonDirection : int32_t { kDirectionLeft = 0, kDirectionRight = 1, kDirectionUp = 2, kDirectionDown = 3 };

// A button of a menu page (core factory export 1). State 2 is "selected".
class IGraphicButton : public IZovObject {
public:
    virtual HRESULT Init(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* command,
                         const int32_t neighbours[4], const char* normalCel, const char* actionCel,
                         const char* selectCel, const char* playingCel) = 0;
    virtual HRESULT Clone(IGraphicButton** out) = 0;
    virtual int32_t GetIndex() = 0;
    virtual HRESULT GetNeighbour(IMenuPage* page, IGraphicButton** out, int32_t direction) = 0;
    virtual int32_t GetState() = 0;
    virtual HRESULT SetState(int32_t state) = 0;
    virtual HRESULT GetCommand(ICommandText** out) = 0;
    virtual HRESULT GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = 0;
    // Pointers to the button's own cel references; `playing` may be null.
    virtual HRESULT GetCels(const char** normal, const char** action, const char** select, const char** playing) = 0;
    virtual HRESULT SetCels(const char* normal, const char* action, const char* select, const char* playing) = 0;
};

// A walk over a page's buttons in list order (IMenuPage::CreateButtonCursor); plain, freed by its user
// with delete.
class CButtonCursor {
public:
    virtual ~CButtonCursor() = default;
    // Hands out up to `count` buttons (no references); 0 when `count` were handed out, 1 when the list
    // ended first.
    virtual HRESULT Next(int32_t count, IGraphicButton** buttons, int32_t* fetched) = 0;
    virtual HRESULT Reset() = 0;
};

// A page of a page sequence (core factory export 7): a picture with buttons, shown through a view while
// active.
class IMenuPage : public IZovObject {
public:
    virtual HRESULT Init(IPageSequence* sequence, IPageController* controller, const char* imageCel, int32_t start,
                         int32_t end, const char* id, const char* name) = 0;
    virtual HRESULT Init2(IPageSequence* sequence, IPageController* controller, const char* imageCel, const char* id,
                          const char* name, int32_t end) = 0;
    virtual HRESULT Clone(IMenuPage** out) = 0;
    virtual HRESULT GetButton(int32_t index, IGraphicButton** out) = 0;
    virtual HRESULT AddButton(IGraphicButton* button) = 0;
    virtual BOOL SelectButton(int32_t index) = 0;
    virtual int32_t GetSelectedIndex() = 0;
    virtual HRESULT HitTest(int32_t x, int32_t y, IGraphicButton** out) = 0;
    virtual HRESULT ExecuteSelected() = 0;
    virtual HRESULT CreateButtonCursor(CButtonCursor** out) = 0;
    virtual IPageSequence* GetSequence() = 0;
    virtual const char* GetImageCel() = 0;
    virtual HRESULT Activate(int32_t visible) = 0;
    virtual HRESULT IsActive(int32_t* out) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT OnMouse(int32_t x, int32_t y, int32_t pressed) = 0;
    virtual HRESULT MoveSelection(int32_t direction) = 0;
    virtual HRESULT Preload() = 0;
    virtual HRESULT SetTimeRange(int32_t start, int32_t end) = 0;
    virtual HRESULT GetTimeRange(int32_t* start, int32_t* end) = 0;
    virtual int32_t HasPicture() = 0;
    virtual int32_t GetPictureWidth() = 0;
    virtual int32_t GetPictureHeight() = 0;
    virtual int32_t GetPictureBitsPerPixel() = 0;
    // Returns the buffer, or null without a view.
    virtual void* CopyPictureRect(const RECT* rect, void* buffer, int32_t stride) = 0;
    virtual HRESULT GetId(BSTR* out) = 0;
    virtual HRESULT GetName(BSTR* out) = 0;
    virtual HRESULT GetImageDataSize(uint32_t* size) = 0;
};

// A sequence of pages with its controller (core factory export 8): a menu or a slideshow.
class IPageSequence : public IZovObject {
public:
    virtual HRESULT Init(IEventManager* eventManager, IPageController* controller, int32_t trackNumber,
                         int32_t start, int32_t end) = 0;
    virtual HRESULT Init2(IEventManager* eventManager, IPageController* controller, int32_t trackNumber,
                          int32_t value) = 0;
    virtual IPageController* GetController() = 0;
    virtual IPageController* GetController2() = 0;  // a second slot with the same behaviour
    virtual HRESULT AddPage(IMenuPage* page, int32_t start, int32_t end) = 0;
    virtual HRESULT SetTitle(ITitle* title) = 0;
    virtual HRESULT SetTrack(ITrack* track) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT PreloadPages() = 0;
    virtual HRESULT GetTrack(int32_t* out) = 0;
    virtual HRESULT GetStart(int32_t* out) = 0;
    virtual HRESULT GetEnd(int32_t* out) = 0;
    virtual HRESULT GetValue(int32_t* out) = 0;
    virtual HRESULT SetValue(int32_t value) = 0;
    virtual HRESULT IsActiveAt(int32_t track, int32_t position, bool* out) = 0;
    virtual IEventManager* GetEventManager() = 0;
    virtual IEventManager* GetEventManager2() = 0;  // a second slot with the same behaviour
    virtual HRESULT SetCurrentPage(IMenuPage* page, int32_t visible) = 0;
    virtual HRESULT GetCurrentPage(IMenuPage** out) = 0;
    virtual HRESULT CreatePageEnumerator(IEnumMenuPages** out) = 0;
    virtual HRESULT GetPageCount(int32_t* out) = 0;
    virtual HRESULT RemoveAllPages() = 0;
    virtual HRESULT ExecuteSelected() = 0;
    // The sequence's FinalRelease: the event manager forgets it before it is destroyed.
    virtual void Detach() = 0;
    void FinalRelease() override { Detach(); }
};

// A file carried in a package (core factory export 3).
class IFileItem : public IZovObject {
public:
    virtual HRESULT Init(IEventManager* eventManager, const char* id, const char* name, const char* type,
                         const char* fileCel) = 0;
    virtual HRESULT GetId(BSTR* out) = 0;
    virtual HRESULT GetName(BSTR* out) = 0;
    virtual HRESULT GetFileCel(BSTR* out) = 0;
    virtual HRESULT GetType(BSTR* out) = 0;
    virtual HRESULT GetEntryText(BSTR* out) = 0;
    virtual HRESULT GetDataSize(int32_t* size) = 0;
    virtual HRESULT ReadData(void* buffer, int32_t bytes) = 0;
};

// A named place in a track (core factory export 4).
class IMarker : public IZovObject {
public:
    virtual HRESULT Init(ITrack* owner, const char* name, int32_t time, int32_t address) = 0;
    virtual HRESULT GetName(BSTR* out) = 0;
    virtual HRESULT GetTime(int32_t* out) = 0;
    virtual HRESULT GetAddress(int32_t* out) = 0;
};

// A track (core factory export 10). Its audio plays through the stream operation registered in the
// library's name registry under the track's AUDIO_CEL text. Reserved slots keep their place.
class ITrack : public IZovObject {
public:
    virtual HRESULT Init(IContentLibrary* library) = 0;
    virtual HRESULT AddMarker(IMarker* marker) = 0;
    virtual HRESULT CreateMarkerEnumerator(IEnumMarkers** out) = 0;
    virtual HRESULT GetMarker(int32_t index, IMarker** out) = 0;
    virtual HRESULT GetMarkerCount(int32_t* out) = 0;

    virtual HRESULT SetTitleKey(const char* text) = 0;
    virtual HRESULT SetAudioCel(const char* text) = 0;
    virtual HRESULT SetTsmCel(const char* text) = 0;
    virtual HRESULT SetThumbnailCel(const char* text) = 0;
    virtual HRESULT SetName(const char* text) = 0;
    virtual HRESULT SetArtist(const char* text) = 0;
    virtual HRESULT SetDuration(int32_t ms) = 0;
    virtual HRESULT SetIsrc(const char* text) = 0;
    virtual HRESULT SetPackagePath(const char* text) = 0;
    virtual HRESULT SetId(const char* text) = 0;
    virtual HRESULT GetTitleKey(BSTR* out) = 0;
    virtual HRESULT GetAudioCel(BSTR* out) = 0;
    virtual HRESULT GetTsmCel(BSTR* out) = 0;
    virtual HRESULT GetThumbnailCel(BSTR* out) = 0;
    virtual HRESULT GetName(BSTR* out) = 0;
    virtual HRESULT GetArtist(BSTR* out) = 0;
    virtual HRESULT GetDuration(int32_t* out) = 0;
    virtual HRESULT GetIsrc(BSTR* out) = 0;
    virtual HRESULT GetPackagePath(BSTR* out) = 0;
    virtual HRESULT GetId(BSTR* out) = 0;
    virtual HRESULT SetRomanizedName(const char* text) = 0;
    virtual HRESULT SetRomanizedArtist(const char* text) = 0;
    virtual HRESULT GetRomanizedName(BSTR* out) = 0;
    virtual HRESULT GetRomanizedArtist(BSTR* out) = 0;
    virtual HRESULT AddUrl(const char* href, const char* label) = 0;
    virtual HRESULT GetUrl(int32_t index, BSTR* href, BSTR* label) = 0;
    virtual HRESULT GetUrlCount(int32_t* out) = 0;

    virtual HRESULT AddPageSequence(IPageSequence* sequence) = 0;
    virtual HRESULT FindPageSequenceById(int32_t id, IPageSequence** out) = 0;
    virtual HRESULT FindPageSequenceByNameAt(const char* name, int32_t position, IPageSequence** out) = 0;
    virtual HRESULT FindPageSequenceByName(const char* name, IPageSequence** out) = 0;
    virtual HRESULT FindPageSequenceAt(int32_t position, IPageSequence** out) = 0;
    virtual HRESULT ResetPresentation() = 0;
    virtual HRESULT CreatePageSequenceEnumerator(IEnumPageSequences** out) = 0;

    // Playback.
    virtual HRESULT PlayBetweenMarkers(IMarker* from, IMarker* to) = 0;
    virtual HRESULT Play(int32_t startTime, int32_t startAddress, int32_t endTime, int32_t endAddress) = 0;
    virtual HRESULT GetStreamState(int32_t* out) = 0;
    virtual HRESULT IsPaused(int32_t* out) = 0;
    virtual HRESULT TogglePause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT PlayNextMarker(int32_t wrap) = 0;
    virtual HRESULT PlayPreviousMarker(int32_t wrap) = 0;

    // Rip.
    virtual HRESULT StartRip(const char* mediaFolder, const TrackRipRecord* rip, const char* name,
                             const char* romanizedName, const char* artist, const char* romanizedArtist,
                             const EmbeddedFileList* items, BSTR* fileName, int32_t progressCode,
                             int32_t withDescription, const CdRipSettings* settings) = 0;
    virtual HRESULT StartRipDefault(const char* mediaFolder, const TrackRipRecord* rip, const char* name,
                                    const char* artist, const EmbeddedFileList* items, BSTR* fileName,
                                    int32_t progressCode, int32_t withDescription, const CdRipSettings* settings) = 0;
    virtual HRESULT CancelRip() = 0;
    virtual HRESULT EndRip() = 0;
    virtual HRESULT GetRipBlockHeader(int32_t item, void* destination, int32_t length) = 0;
    virtual HRESULT GetRipContentIds(void* packageId, int32_t packageIdLength, void* blockId,
                                     int32_t blockIdLength) = 0;
    virtual HRESULT ReservedRip() = 0;

    // Check-out and card jobs.
    virtual HRESULT StartCheckOut(ITitle* cardPlaylist) = 0;
    virtual HRESULT EndCheckOut() = 0;
    virtual HRESULT EndCheckOutNoWait() = 0;
    virtual HRESULT StartCardTransfer() = 0;
    virtual HRESULT CancelJob() = 0;
    virtual HRESULT AbortJob() = 0;
    virtual HRESULT ReservedJob1() = 0;
    virtual HRESULT ReservedJob2() = 0;  // E_NOTIMPL
    virtual HRESULT ReservedJob3() = 0;
    virtual HRESULT AbortJob2() = 0;  // AbortJob again

    virtual HRESULT SetMetadata(const char* tag, const char* value) = 0;
    virtual HRESULT GetMetadata(const char* tag, BSTR* out) = 0;
    virtual HRESULT CreateMetadataEnumerator(IEnumMetadata** out) = 0;
    virtual HRESULT SetUserData(const char* tag, const char* value) = 0;
    virtual HRESULT GetUserData(const char* tag, BSTR* out) = 0;
    virtual HRESULT CreateUserDataEnumerator(IEnumMetadata** out) = 0;
    virtual HRESULT SetRomanizedMetadata(const char* tag, const char* value) = 0;
    virtual HRESULT GetRomanizedMetadata(const char* tag, BSTR* out) = 0;
    virtual HRESULT CreateRomanizedMetadataEnumerator(IEnumMetadata** out) = 0;

    virtual HRESULT AddText(const char* type, const char* label, const char* text) = 0;
    virtual HRESULT GetText(const char* type, BSTR* label, BSTR* text) = 0;
    virtual HRESULT CreateTextEnumerator(IEnumTexts** out) = 0;
    virtual HRESULT GetContentType(int32_t* out) = 0;  // TrackContentType
    virtual HRESULT AddFileItem(IFileItem* item) = 0;
    virtual HRESULT CreateFileItemEnumerator(IEnumFileItems** out) = 0;
    virtual HRESULT GetAudioFormat(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset,
                                   int32_t* bitRate, int32_t* bitRate2) = 0;
    virtual HRESULT GetAudioFormat5(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset,
                                    int32_t* bitRate) = 0;
    virtual HRESULT GetAudioFormat4(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset) = 0;

    // Content and card.
    virtual HRESULT DeleteContent(int32_t force) = 0;
    virtual HRESULT ReservedContent1() = 0;
    virtual HRESULT ReservedContent2() = 0;
    virtual HRESULT DeleteFromCard() = 0;
    virtual HRESULT ReservedCard1() = 0;
    virtual HRESULT ReservedCard2() = 0;
    virtual HRESULT ReservedCard3() = 0;
    virtual HRESULT UpdateCardText() = 0;
    virtual HRESULT GetContentSize(int32_t* bytes) = 0;
    virtual HRESULT ReservedSize1() = 0;
    virtual HRESULT ReservedSize2() = 0;
    virtual HRESULT ReservedSize3() = 0;
    virtual HRESULT GetSizeOnCard(int32_t* kilobytes, ITitle* cardTitle) = 0;

    // The sound-effect settings, pointer-sized, and their switch.
    virtual HRESULT SetStreamOption(const AspSoundEffects* settings) = 0;
    virtual HRESULT SetStreamOption2(int32_t on) = 0;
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
    // Keeps a stream operation of the title's package alive (one reference) for as long as the title.
    virtual HRESULT AddLinkedStream(IAspOperation* stream) = 0;
};
