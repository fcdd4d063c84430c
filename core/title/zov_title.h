// CZovTitle: the playlist object, made by the core's factory export 6. It holds its tracks in a list
// order and a shuffled order, three text maps, title-level page sequences and linked tracks. The
// content library and event manager it reaches are held without references and must outlive it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "content_model.h"
#include "core/model/text_map.h"
#include "core/title/track_orders.h"

namespace zov {

class CZovTitle final : public CZovObject<ITitle> {
public:
    CZovTitle() = default;

    HRESULT Init(IContentLibrary* library, int32_t kind, int32_t readOnly, const char* sourceReference) override;
    HRESULT SetName(const char* text) override { return SetMetadata("NAME", text); }
    HRESULT GetName(BSTR* out) override { return GetMetadata("NAME", out); }
    HRESULT SetArtist(const char* text) override { return SetMetadata("ARTIST", text); }
    HRESULT GetArtist(BSTR* out) override { return GetMetadata("ARTIST", out); }
    HRESULT SetRomanizedName(const char* text) override { return SetRomanizedMetadata("NAME", text); }
    HRESULT GetRomanizedName(BSTR* out) override { return GetRomanizedMetadata("NAME", out); }
    HRESULT SetRomanizedArtist(const char* text) override { return SetRomanizedMetadata("ARTIST", text); }
    HRESULT GetRomanizedArtist(BSTR* out) override { return GetRomanizedMetadata("ARTIST", out); }
    HRESULT SetUpc(const char* text) override { return SetField(upc_, text); }
    HRESULT GetUpc(BSTR* out) override { return TextToBstr(upc_, out); }
    HRESULT SetPackagePath(const char* text) override;
    HRESULT GetPackagePath(BSTR* out) override { return TextToBstr(packagePath_, out); }
    HRESULT SetCreationDate(const char* text) override { return SetField(creationDate_, text); }
    HRESULT GetCreationDate(BSTR* out) override { return TextToBstr(creationDate_, out); }
    HRESULT SetSourceCookie(int32_t cookie) override;
    HRESULT GetSourceCookie(int32_t* out) override;

    HRESULT AddTrack(ITrack* track) override;
    HRESULT GetTrackCount(int32_t* out) override;
    HRESULT GetTrackAt(int32_t position, ITrack** out) override;
    HRESULT FindTrackByIsrc(const char* isrc, ITrack** out) override;
    HRESULT FindTrackByAudioCel(const char* reference, ITrack** out) override;
    HRESULT RemoveAllTracks() override;
    HRESULT RemoveTrack(ITrack* track) override;
    HRESULT SetCurrentPosition(int32_t position) override;
    HRESULT SetStopPosition(int32_t position) override;
    HRESULT GetCurrentTrack(ITrack** out) override;
    HRESULT GetCurrentPosition(int32_t* out) override;
    HRESULT GetPositionOfTrack(ITrack* track, int32_t* out) override;
    HRESULT CreateTrackEnumerator(IEnumTracks** out) override;

    HRESULT AddPageSequence(IPageSequence* sequence) override;
    HRESULT FindPageSequenceAt(int32_t trackPosition, int32_t position, int32_t inTrack,
                               IPageSequence** out) override;
    HRESULT FindPageSequenceByNameAt(const char* name, int32_t trackPosition, int32_t position, int32_t inTrack,
                                     IPageSequence** out) override;
    HRESULT FindPageSequenceByName(const char* name, int32_t trackPosition, int32_t inTrack,
                                   IPageSequence** out) override;
    HRESULT FindPageSequenceById(int32_t id, int32_t inTracks, IPageSequence** out) override;
    HRESULT PreloadPresentation(ITrack* track) override;

    HRESULT PlayAt(int32_t position, int32_t startTime, int32_t startAddress) override;
    HRESULT PlayPosition(int32_t position) override;
    HRESULT PlayFirst() override;
    HRESULT StartPlayback(int32_t playMode) override;
    HRESULT SetPlayMode(int32_t mode, int32_t apply, int32_t shuffleKind) override;
    HRESULT SetPlayModeOnly(int32_t mode, int32_t ignored, int32_t shuffleKind) override;
    HRESULT SetPlayModeDefault(int32_t mode) override;
    HRESULT Shuffle(int32_t kind) override;
    HRESULT ShuffleFlag(int32_t kind) override;
    HRESULT GetPlayMode(int32_t* out) override;
    HRESULT TogglePause() override;
    HRESULT Stop() override;
    HRESULT HasNext(int32_t* out) override;
    HRESULT PlayNext() override;
    HRESULT PlayPrevious() override;
    HRESULT PlayNextAgain() override;
    HRESULT PlayTrackBetweenMarkers(ITrack* track, IMarker* from, IMarker* to) override;
    HRESULT PlayTrack(ITrack* track, int32_t startTime, int32_t startAddress, int32_t endTime,
                      int32_t endAddress) override;
    HRESULT PlayTrackAt(int32_t position, int32_t startTime, int32_t startAddress, int32_t endTime,
                        int32_t endAddress) override;
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }

    HRESULT IsKind1(int32_t* out) override;
    HRESULT IsOnCard(int32_t* out) override;

    HRESULT UpdateOnCardDefault() override;
    HRESULT UpdateOnCard(int32_t updateTexts) override;
    HRESULT CreateOnCardDefault(int32_t device) override;
    HRESULT CreateOnCard(int32_t device, int32_t updateTexts) override;
    HRESULT WritePackage(const char* path, int32_t singleTrack) override;
    HRESULT SavePackage(const char* path) override;
    HRESULT WriteTrackPackage(const char* path) override;

    HRESULT AddLinkedTrack(ITrack* track) override;
    HRESULT FindTrackByPath(const char* path, ITrack** out) override;
    HRESULT FindLinkedTrack(const char* key, ITrack** out) override;
    HRESULT IsWritable(int32_t* out) override;
    HRESULT SetWritable(int32_t writable) override;
    HRESULT GetKind(int32_t* out) override;
    HRESULT SetMetadata(const char* tag, const char* value) override { return SetIn(metadata_, tag, value); }
    HRESULT GetMetadata(const char* tag, BSTR* out) override { return GetMapText(metadata_, tag, out); }
    HRESULT CreateMetadataEnumerator(IEnumMetadata** out) override;
    HRESULT SetUserData(const char* tag, const char* value) override { return SetIn(userData_, tag, value); }
    HRESULT GetUserData(const char* tag, BSTR* out) override { return GetMapText(userData_, tag, out); }
    HRESULT CreateUserDataEnumerator(IEnumMetadata** out) override;
    HRESULT SetRomanizedMetadata(const char* tag, const char* value) override
    {
        return SetIn(romanized_, tag, value);
    }
    HRESULT GetRomanizedMetadata(const char* tag, BSTR* out) override { return GetMapText(romanized_, tag, out); }
    HRESULT CreateRomanizedMetadataEnumerator(IEnumMetadata** out) override;
    HRESULT DeletePackage() override;
    HRESULT AddLinkedStream(IAspOperation* stream) override;

private:
    ~CZovTitle() override;

    static HRESULT SetIn(TextMap& map, const char* tag, const char* value);
    // The track at a 1-based place of the active order, or null.
    ITrack* ActiveTrackAt(int32_t position) const;
    IEventManager* EventManager() const;
    bool IsCurrentTitle() const;
    // Event 12 with the current position, to the event manager's listeners.
    void FireTrackChanged();
    // Fires event 12 when `notify`; E_NOTIMPL without a current position, else the track call's result.
    template <class Call>
    HRESULT StartCurrent(bool notify, Call call);
    HRESULT StartCurrentWhole(bool notify);
    HRESULT PlayTrackOf(ITrack* track, const std::function<HRESULT(ITrack*)>& call);
    HRESULT WritePackageFile(const std::string& path, bool singleTrack, const uint8_t packageId[16]);
    // Writes the name record and (kind 3) the entries of the card playlist, then with `updateTexts` the
    // tracks' texts. `created`: the playlist was made by this call and goes again when its name is refused.
    HRESULT SynchroniseWithCard(uint32_t device, uint32_t playlist, int32_t updateTexts, bool created);
    HRESULT DeleteCardPlaylist();
    // Enters the package path in the core's table of card references while it names a card playlist.
    void NoteCardPlaylist();
    // The first title sequence that `accepts`.
    template <class Accepts>
    IPageSequence* FirstSequence(Accepts&& accepts) const;

    TrackOrders orders_;
    IContentLibrary* library_ = nullptr;  // no reference
    CompactText packagePath_;
    CompactText upc_;
    CompactText creationDate_;
    std::vector<IPageSequence*> sequences_;  // one reference each
    int32_t playMode_ = 1;
    TextMap metadata_;
    TextMap userData_;
    TextMap romanized_;
    // The kinds of a card's titles: its catalogue (every track) and its playlists.
    static constexpr int32_t kCardTrackList = 2;
    static constexpr int32_t kCardPlaylist = 3;
    int32_t kind_ = 0;
    int32_t writable_ = 0;
    CompactText sourceReference_;
    std::vector<ITrack*> linkedTracks_;  // one reference each
    std::vector<IAspOperation*> linkedStreams_;  // one reference each
    int32_t sourceCookie_ = 0;
};

}  // namespace zov
