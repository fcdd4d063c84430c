// Titles, libraries and event managers of the tests: every operation answers E_NOTIMPL (FALSE, or
// nothing) until a test overrides the few it needs.
#pragma once

#include "content_library.h"
#include "content_model.h"
#include "event_manager.h"

namespace test_support {

// Each method fails by its return value alone: out pointers are not written, objects passed in get
// no reference, and nothing is stored. A caller that ignores the result reads whatever its own
// variable held before.
class UnimplementedTitle : public CZovObject<ITitle> {
public:
    // Fails like the rest, so a subclass that the tested code initializes itself must override
    // this first.
    HRESULT Init(IContentLibrary*, int32_t, int32_t, const char*) override { return E_NOTIMPL; }
    HRESULT SetName(const char*) override { return E_NOTIMPL; }
    // No string is allocated. A caller that frees the result regardless must have set its BSTR to
    // null beforehand, which SysFreeString accepts.
    HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetArtist(const char*) override { return E_NOTIMPL; }
    HRESULT GetArtist(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetRomanizedName(const char*) override { return E_NOTIMPL; }
    HRESULT GetRomanizedName(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetRomanizedArtist(const char*) override { return E_NOTIMPL; }
    HRESULT GetRomanizedArtist(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetUpc(const char*) override { return E_NOTIMPL; }
    HRESULT GetUpc(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetPackagePath(const char*) override { return E_NOTIMPL; }
    HRESULT GetPackagePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetCreationDate(const char*) override { return E_NOTIMPL; }
    HRESULT GetCreationDate(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetSourceCookie(int32_t) override { return E_NOTIMPL; }
    HRESULT GetSourceCookie(int32_t*) override { return E_NOTIMPL; }
    HRESULT AddTrack(ITrack*) override { return E_NOTIMPL; }
    // The count is not set to 0. A title without tracks needs an override that writes 0 and
    // returns S_OK; otherwise a loop over an unchecked count runs to an arbitrary number.
    HRESULT GetTrackCount(int32_t*) override { return E_NOTIMPL; }
    // Override this together with GetTrackCount, so that every position below the count yields a
    // track.
    HRESULT GetTrackAt(int32_t, ITrack**) override { return E_NOTIMPL; }
    // E_NOTIMPL is 0x80004001, a negative HRESULT, so FAILED is true and a lookup looks like a
    // miss to code that tests only that.
    HRESULT FindTrackByIsrc(const char*, ITrack**) override { return E_NOTIMPL; }
    HRESULT FindTrackByAudioCel(const char*, ITrack**) override { return E_NOTIMPL; }
    HRESULT RemoveAllTracks() override { return E_NOTIMPL; }
    HRESULT RemoveTrack(ITrack*) override { return E_NOTIMPL; }
    HRESULT SetCurrentPosition(int32_t) override { return E_NOTIMPL; }
    HRESULT SetStopPosition(int32_t) override { return E_NOTIMPL; }
    HRESULT GetCurrentTrack(ITrack**) override { return E_NOTIMPL; }
    HRESULT GetCurrentPosition(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetPositionOfTrack(ITrack*, int32_t*) override { return E_NOTIMPL; }
    // There is no empty enumerator either: the pointer stays unwritten and must not be released.
    HRESULT CreateTrackEnumerator(IEnumTracks**) override { return E_NOTIMPL; }
    HRESULT AddPageSequence(IPageSequence*) override { return E_NOTIMPL; }
    // The four sequence lookups do not call one another, so an override of one leaves the others
    // failing.
    HRESULT FindPageSequenceAt(int32_t, int32_t, int32_t, IPageSequence**) override { return E_NOTIMPL; }
    HRESULT FindPageSequenceByNameAt(const char*, int32_t, int32_t, int32_t, IPageSequence**) override { return E_NOTIMPL; }
    HRESULT FindPageSequenceByName(const char*, int32_t, int32_t, IPageSequence**) override { return E_NOTIMPL; }
    HRESULT FindPageSequenceById(int32_t, int32_t, IPageSequence**) override { return E_NOTIMPL; }
    HRESULT PreloadPresentation(ITrack*) override { return E_NOTIMPL; }
    // None of the play calls starts a stream or sends a notice, so a test that waits for playback
    // must override the call that its code makes.
    HRESULT PlayAt(int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT PlayPosition(int32_t) override { return E_NOTIMPL; }
    HRESULT PlayFirst() override { return E_NOTIMPL; }
    HRESULT StartPlayback(int32_t) override { return E_NOTIMPL; }
    // The mode is not remembered, and GetPlayMode fails without writing one.
    HRESULT SetPlayMode(int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT SetPlayModeOnly(int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT SetPlayModeDefault(int32_t) override { return E_NOTIMPL; }
    HRESULT Shuffle(int32_t) override { return E_NOTIMPL; }
    HRESULT ShuffleFlag(int32_t) override { return E_NOTIMPL; }
    HRESULT GetPlayMode(int32_t*) override { return E_NOTIMPL; }
    HRESULT TogglePause() override { return E_NOTIMPL; }
    HRESULT Stop() override { return E_NOTIMPL; }
    // The flag stays unwritten, which is not the same as answering that there is no next track.
    HRESULT HasNext(int32_t*) override { return E_NOTIMPL; }
    HRESULT PlayNext() override { return E_NOTIMPL; }
    HRESULT PlayPrevious() override { return E_NOTIMPL; }
    HRESULT PlayNextAgain() override { return E_NOTIMPL; }
    HRESULT PlayTrackBetweenMarkers(ITrack*, IMarker*, IMarker*) override { return E_NOTIMPL; }
    // PlayTrackAt and PlayTrackBetweenMarkers do not pass through here, so a test that counts
    // plays must override each form in use.
    HRESULT PlayTrack(ITrack*, int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT PlayTrackAt(int32_t, int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT IsKind1(int32_t*) override { return E_NOTIMPL; }
    // A failure here does not mean "not on a card"; an override must write 0 for that.
    HRESULT IsOnCard(int32_t*) override { return E_NOTIMPL; }
    HRESULT UpdateOnCardDefault() override { return E_NOTIMPL; }
    HRESULT UpdateOnCard(int32_t) override { return E_NOTIMPL; }
    HRESULT CreateOnCardDefault(int32_t) override { return E_NOTIMPL; }
    HRESULT CreateOnCard(int32_t, int32_t) override { return E_NOTIMPL; }
    // The package calls create no file, so a test cannot look for output at the given path.
    HRESULT WritePackage(const char*, int32_t) override { return E_NOTIMPL; }
    HRESULT SavePackage(const char*) override { return E_NOTIMPL; }
    HRESULT WriteTrackPackage(const char*) override { return E_NOTIMPL; }
    HRESULT AddLinkedTrack(ITrack*) override { return E_NOTIMPL; }
    HRESULT FindTrackByPath(const char*, ITrack**) override { return E_NOTIMPL; }
    HRESULT FindLinkedTrack(const char*, ITrack**) override { return E_NOTIMPL; }
    HRESULT IsWritable(int32_t*) override { return E_NOTIMPL; }
    HRESULT SetWritable(int32_t) override { return E_NOTIMPL; }
    HRESULT GetKind(int32_t*) override { return E_NOTIMPL; }
    // Plain, user and romanized metadata each have their own set, get and enumerate calls. None
    // falls back on another, so override the whole group that the tested code reads.
    HRESULT SetMetadata(const char*, const char*) override { return E_NOTIMPL; }
    HRESULT GetMetadata(const char*, BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateMetadataEnumerator(IEnumMetadata**) override { return E_NOTIMPL; }
    HRESULT SetUserData(const char*, const char*) override { return E_NOTIMPL; }
    HRESULT GetUserData(const char*, BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateUserDataEnumerator(IEnumMetadata**) override { return E_NOTIMPL; }
    HRESULT SetRomanizedMetadata(const char*, const char*) override { return E_NOTIMPL; }
    HRESULT GetRomanizedMetadata(const char*, BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateRomanizedMetadataEnumerator(IEnumMetadata**) override { return E_NOTIMPL; }
    // No file is removed.
    HRESULT DeletePackage() override { return E_NOTIMPL; }
    HRESULT AddLinkedStream(IAspOperation*) override { return E_NOTIMPL; }
};

// Follows the title's rule of failing without side effects. FormatOperationLibrary above shows the
// intended use: it derives from this class and overrides FindName alone.
class UnimplementedLibrary : public CZovObject<IContentLibrary> {
public:
    // The last argument is left unwritten, so after this failure there is no value to pass to
    // CloseSource.
    HRESULT OpenSource(const char*, int32_t, int32_t, int32_t*) override { return E_NOTIMPL; }
    HRESULT CloseSource(int32_t) override { return E_NOTIMPL; }
    HRESULT SetEventManager(IEventManager*) override { return E_NOTIMPL; }
    HRESULT GetEventManager(IEventManager**) override { return E_NOTIMPL; }
    // Takes no reference, so the caller remains responsible for the title it passed.
    HRESULT AddTitle(ITitle*) override { return E_NOTIMPL; }
    HRESULT CreateTitleEnumerator(IEnumTitles**) override { return E_NOTIMPL; }
    HRESULT FindTitleByName(const char*, ITitle**) override { return E_NOTIMPL; }
    HRESULT GetTitle(int32_t, ITitle**) override { return E_NOTIMPL; }
    HRESULT RemoveTitle(ITitle*) override { return E_NOTIMPL; }
    HRESULT RemoveAllTitles() override { return E_NOTIMPL; }
    HRESULT GetTitleCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT SetCurrentTitle(ITitle*) override { return E_NOTIMPL; }
    // Set and get are not connected: after SetCurrentTitle this still fails. The same holds for
    // the current track.
    HRESULT GetCurrentTitle(ITitle**) override { return E_NOTIMPL; }
    HRESULT SetCurrentTrack(ITrack*) override { return E_NOTIMPL; }
    HRESULT GetCurrentTrack(ITrack**) override { return E_NOTIMPL; }
    HRESULT CreateTrackEnumerator(IEnumTracks**) override { return E_NOTIMPL; }
    HRESULT FindSourceTitleOfTrack(ITrack*, ITitle**) override { return E_NOTIMPL; }
    HRESULT FindTitleOfTrack(ITrack*, ITitle**) override { return E_NOTIMPL; }
    HRESULT FindTrackByPath(const char*, ITrack**) override { return E_NOTIMPL; }
    // The value stays unwritten here, whereas FormatOperationLibrary writes 0 on a miss and
    // otherwise an operation's pointer cast to intptr_t.
    HRESULT FindName(const char*, intptr_t*) override { return E_NOTIMPL; }
    HRESULT FindTrackByIsrc(const char*, ITrack**) override { return E_NOTIMPL; }
    // Fails before any work: the files are not opened, the BSTR is not set and no notice follows.
    // A test that waits for an end notice without checking this result would wait in vain.
    HRESULT ImportFile(const char*, const char*, int32_t, const char*, const char*, const char*, const char*, void*, BSTR*, int32_t, int32_t, const int32_t*) override { return E_NOTIMPL; }
    // Does not forward to ImportFile; a test whose code may use either form must override both.
    HRESULT ImportFileShort(const char*, const char*, int32_t, const char*, const char*, void*, BSTR*, int32_t, int32_t, const int32_t*) override { return E_NOTIMPL; }
    HRESULT FinishImport() override { return E_NOTIMPL; }
    HRESULT CloseImport() override { return E_NOTIMPL; }
    HRESULT FinishWaveImport() override { return E_NOTIMPL; }
    HRESULT CloseWaveImport() override { return E_NOTIMPL; }
    // The track array is not read, and no check-out is left open for EndCheckOut to finish.
    HRESULT StartCheckOut(ITitle*, ITrack**, int32_t) override { return E_NOTIMPL; }
    HRESULT EndCheckOut(int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT EndCheckOutNoWait(int32_t, int32_t) override { return E_NOTIMPL; }
    // The name is not kept, so a later FindName fails all the same.
    HRESULT RegisterName(intptr_t, const char*) override { return E_NOTIMPL; }
    HRESULT UnregisterName(intptr_t, const char*) override { return E_NOTIMPL; }
};

// Besides the HRESULT methods there are two BOOL ones and Shutdown, which returns nothing.
// ImportSink and RegistryEventManager derive from this class and replace only what their tests
// reach.
class UnimplementedEventManager : public CZovObject<IEventManager> {
public:
    HRESULT Create() override { return E_NOTIMPL; }
    HRESULT AddController(IPageController*) override { return E_NOTIMPL; }
    HRESULT AddPageSequence(IPageSequence*) override { return E_NOTIMPL; }
    HRESULT RemovePageSequence(IPageSequence*) override { return E_NOTIMPL; }
    // FALSE is needed here: E_NOTIMPL is not zero, so as a BOOL it would read as success.
    BOOL AttachToTrack(IPageSequence*, const char*) override { return FALSE; }
    BOOL FindTitleByName(const char*, ITitle**) override { return FALSE; }
    // Reaches no listener and does not look at the record. ImportSink overrides it to collect
    // error codes.
    HRESULT FireEvent(int32_t, void*) override { return E_NOTIMPL; }
    HRESULT SetLibrary(IContentLibrary*) override { return E_NOTIMPL; }
    // An override needs SetLibrary as its partner; ImportSink keeps the pointer from one and
    // returns it from the other, without adding a reference.
    HRESULT GetLibrary(IContentLibrary**) override { return E_NOTIMPL; }
    // The listener is not stored and its number is not written, so there is nothing valid to hand
    // to RemoveListener.
    HRESULT AddListener(IEventListener*, int32_t*) override { return E_NOTIMPL; }
    HRESULT RemoveListener(int32_t) override { return E_NOTIMPL; }
    HRESULT ShowTitleSequence(int32_t) override { return E_NOTIMPL; }
    HRESULT ShowSequenceAt(int32_t, int32_t, const char*) override { return E_NOTIMPL; }
    HRESULT SetCurrentSequence(IPageSequence*) override { return E_NOTIMPL; }
    HRESULT GetCurrentSequence(IPageSequence**) override { return E_NOTIMPL; }
    // The notice is lost. FakeStreamOperation ignores the answer, so its replay goes on to the end
    // of the script even with this sink.
    HRESULT OnNotify(int32_t, intptr_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT GetCurrentTitle(ITitle**) override { return E_NOTIMPL; }
    HRESULT SetPosition(int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT GetPosition(int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetPlayState(int32_t) override { return E_NOTIMPL; }
    // The state stays unwritten; ImportSink answers S_OK with 0 instead, for code that needs a
    // readable state.
    HRESULT GetPlayState(int32_t*) override { return E_NOTIMPL; }
    HRESULT Menu(int32_t) override { return E_NOTIMPL; }
    HRESULT Title(int32_t) override { return E_NOTIMPL; }
    HRESULT GoToNamed(const char*) override { return E_NOTIMPL; }
    HRESULT PlayPrevious() override { return E_NOTIMPL; }
    HRESULT PlayNext() override { return E_NOTIMPL; }
    HRESULT PushHistory(int32_t) override { return E_NOTIMPL; }
    HRESULT NotifyOperation(IAspOperation*) override { return E_NOTIMPL; }
    HRESULT SetPageVisible(int32_t) override { return E_NOTIMPL; }
    HRESULT GetPageVisible(int32_t*) override { return E_NOTIMPL; }
    // Code that resolves packages through the manager gets no registry here; RegistryEventManager
    // supplies one.
    HRESULT GetPackageRegistry(IPackageRegistry**) override { return E_NOTIMPL; }
    HRESULT GetCurrentIndex(int32_t*) override { return E_NOTIMPL; }
    HRESULT SetOption(int32_t) override { return E_NOTIMPL; }
    HRESULT GetOption(int32_t*) override { return E_NOTIMPL; }
    HRESULT ClearPictureCache() override { return E_NOTIMPL; }
    HRESULT PreloadPicture(const char*) override { return E_NOTIMPL; }
    // Registers nothing with the card plug-in, so an installed FakeCardPlugIn sees no call from
    // it.
    HRESULT RegisterDeviceCallbacks() override { return E_NOTIMPL; }
    HRESULT FormatCard(int32_t) override { return E_NOTIMPL; }
    HRESULT InitializeAudioCard(int32_t) override { return E_NOTIMPL; }
    // The status record is not cleared, so its fields hold whatever the caller put there.
    HRESULT GetDeviceStatus(int32_t, PD_DeviceStatus*) override { return E_NOTIMPL; }
    HRESULT SetSlideshowInterval(int32_t) override { return E_NOTIMPL; }
    HRESULT GetSlideshowInterval(int32_t*) override { return E_NOTIMPL; }
    // Writes neither yes nor no; a test of permitted operations must override this and set the
    // flag.
    HRESULT IsOperationAllowed(int32_t, int32_t*) override { return E_NOTIMPL; }
    HRESULT GetPlayedTime(int32_t*) override { return E_NOTIMPL; }
    HRESULT StopSlideshowTimer() override { return E_NOTIMPL; }
    // Does nothing, so repeated calls are harmless and a subclass that holds resources must
    // release them itself.
    void Shutdown() override {}
};

}  // namespace test_support
