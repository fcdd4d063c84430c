// CZovTrack: one piece of music of the content model, made by the core's factory export 10. Its audio
// plays, and its format is known, through the stream operation registered in the library's name
// registry under the track's AUDIO_CEL text; the track looks it up afresh at every call.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content_model.h"
#include "core/library/library_jobs.h"
#include "core/model/compact_vector.h"
#include "core/model/text_map.h"

// A forward declaration is enough, since this header handles the operation just by pointer; files
// that call it include asp_operation.h themselves.
class IAspOperation;

namespace zov {

// Joins three things: descriptive data in text fields and tag maps, lists of counted objects, and
// control of playback and of one job at a time. The private destructor rules out stack objects and
// deletion from outside, so a track's life ends through its reference count.
class CZovTrack final : public CZovObject<ITrack> {
public:
    // A new track has no library. Until Init supplies one, EventManager gives null,
    // CurrentMarkerIndex gives -1 and the next and previous marker calls play nothing.
    CZovTrack() = default;

    // Stores the pointer without taking a reference, so the library must outlive the track's use
    // of it.
    HRESULT Init(IContentLibrary* library) override;
    // The order of adding becomes the index order by which PlayNextMarker and PlayPreviousMarker
    // move, so markers should be added by ascending time. A null marker is refused with
    // E_INVALIDARG.
    HRESULT AddMarker(IMarker* marker) override { return Append(markers_, marker); }
    HRESULT CreateMarkerEnumerator(IEnumMarkers** out) override;
    HRESULT GetMarker(int32_t index, IMarker** out) override;
    HRESULT GetMarkerCount(int32_t* out) override { return Count(markers_.size(), out); }

    HRESULT SetTitleKey(const char* text) override { return SetField(titleKey_, text); }
    // Besides storing the text, this notes a card reference for it, so audioCel_ should not be
    // changed by a bare SetField.
    HRESULT SetAudioCel(const char* text) override;
    // Play hands this text to the stream operation as its first argument, so it has to be set
    // before playback starts.
    HRESULT SetTsmCel(const char* text) override { return SetField(tsmCel_, text); }
    HRESULT SetThumbnailCel(const char* text) override { return SetField(thumbnailCel_, text); }
    // The name is no field of its own but the "NAME" entry of metadata_: SetName and SetMetadata
    // with that tag change the same value. The artist works likewise under "ARTIST".
    HRESULT SetName(const char* text) override { return SetMetadata("NAME", text); }
    HRESULT SetArtist(const char* text) override { return SetMetadata("ARTIST", text); }
    // Stored as given, with no range check; Play and the marker calls do not consult it.
    HRESULT SetDuration(int32_t ms) override;
    HRESULT SetIsrc(const char* text) override { return SetField(isrc_, text); }
    HRESULT SetPackagePath(const char* text) override { return SetField(packagePath_, text); }
    HRESULT SetId(const char* text) override { return SetField(id_, text); }
    HRESULT GetTitleKey(BSTR* out) override { return TextToBstr(titleKey_, out); }
    HRESULT GetAudioCel(BSTR* out) override { return TextToBstr(audioCel_, out); }
    HRESULT GetTsmCel(BSTR* out) override { return TextToBstr(tsmCel_, out); }
    HRESULT GetThumbnailCel(BSTR* out) override { return TextToBstr(thumbnailCel_, out); }
    HRESULT GetName(BSTR* out) override { return GetMetadata("NAME", out); }
    HRESULT GetArtist(BSTR* out) override { return GetMetadata("ARTIST", out); }
    HRESULT GetDuration(int32_t* out) override;
    HRESULT GetIsrc(BSTR* out) override { return TextToBstr(isrc_, out); }
    HRESULT GetPackagePath(BSTR* out) override { return TextToBstr(packagePath_, out); }
    HRESULT GetId(BSTR* out) override { return TextToBstr(id_, out); }
    // Uses the same "NAME" tag as SetName but in a separate map, so the romanized and the original
    // name stand side by side without overwriting each other.
    HRESULT SetRomanizedName(const char* text) override { return SetRomanizedMetadata("NAME", text); }
    HRESULT SetRomanizedArtist(const char* text) override { return SetRomanizedMetadata("ARTIST", text); }
    HRESULT GetRomanizedName(BSTR* out) override { return GetRomanizedMetadata("NAME", out); }
    HRESULT GetRomanizedArtist(BSTR* out) override { return GetRomanizedMetadata("ARTIST", out); }
    HRESULT AddUrl(const char* href, const char* label) override;
    // Both outputs are required; a null in either gives E_POINTER before the index is even looked
    // at.
    HRESULT GetUrl(int32_t index, BSTR* href, BSTR* label) override;
    HRESULT GetUrlCount(int32_t* out) override { return Count(urls_.size(), out); }

    // Takes a reference of its own, which the destructor gives back; the caller keeps and releases
    // its own.
    HRESULT AddPageSequence(IPageSequence* sequence) override { return Append(sequences_, sequence); }
    HRESULT FindPageSequenceById(int32_t id, IPageSequence** out) override;
    HRESULT FindPageSequenceByNameAt(const char* name, int32_t position, IPageSequence** out) override;
    HRESULT FindPageSequenceByName(const char* name, IPageSequence** out) override;
    HRESULT FindPageSequenceAt(int32_t position, IPageSequence** out) override;
    HRESULT ResetPresentation() override;
    HRESULT CreatePageSequenceEnumerator(IEnumPageSequences** out) override;

    // Either marker may be null: a null `from` starts at time 0 and address 0, a null `to` passes
    // an end time of -1.
    HRESULT PlayBetweenMarkers(IMarker* from, IMarker* to) override;
    // Answers kZovNotCurrent when the current title is on another track, 2 when no operation is
    // registered, and otherwise whatever the operation's Play returns.
    HRESULT Play(int32_t startTime, int32_t startAddress, int32_t endTime, int32_t endAddress) override;
    // S_OK says just that `out` was written: with no operation registered the answer is 0, and a
    // failure of the operation's own query is not passed on.
    HRESULT GetStreamState(int32_t* out) override;
    HRESULT IsPaused(int32_t* out) override;
    // With no operation there is nothing to pause, and the call still succeeds; Stop behaves the
    // same way.
    HRESULT TogglePause() override;
    HRESULT Stop() override;
    // Just the low byte of `wrap` counts as the flag: 1 wraps, while 0x100 does not. On the last
    // of three markers, index 2, a set flag leads to index 0; otherwise nothing happens.
    HRESULT PlayNextMarker(int32_t wrap) override;
    // Steps to the marker before the current one, not back to the current one's start: from index
    // 2 it plays index 1. From index 0 it goes to the last marker if `wrap` is set, else does
    // nothing.
    HRESULT PlayPreviousMarker(int32_t wrap) override;

    HRESULT StartRip(const char* mediaFolder, const TrackRipRecord* rip, const char* name, const char* romanizedName,
                     const char* artist, const char* romanizedArtist, const EmbeddedFileList* items, BSTR* fileName,
                     int32_t progressCode, int32_t withDescription, const CdRipSettings* settings) override;
    HRESULT StartRipDefault(const char* mediaFolder, const TrackRipRecord* rip, const char* name, const char* artist,
                            const EmbeddedFileList* items, BSTR* fileName, int32_t progressCode,
                            int32_t withDescription, const CdRipSettings* settings) override;
    HRESULT CancelRip() override;
    HRESULT EndRip() override;
    HRESULT GetRipBlockHeader(int32_t item, void* out, int32_t length) override;
    HRESULT GetRipContentIds(void* packageId, int32_t packageIdLength, void* blockId, int32_t blockIdLength) override;
    // E_NOTIMPL is a failure code, so a caller testing with SUCCEEDED sees that this slot offers
    // nothing; the other reserved slots answer alike.
    HRESULT ReservedRip() override { return E_NOTIMPL; }
    HRESULT StartCheckOut(ITitle* cardPlaylist) override;
    HRESULT EndCheckOut() override;
    HRESULT EndCheckOutNoWait() override;
    HRESULT StartCardTransfer() override;
    HRESULT CancelJob() override;
    HRESULT AbortJob() override;
    HRESULT ReservedJob1() override { return E_NOTIMPL; }
    HRESULT ReservedJob2() override { return E_NOTIMPL; }
    HRESULT ReservedJob3() override { return E_NOTIMPL; }
    // Shares AbortJob's behaviour, so a change there changes both interface slots.
    HRESULT AbortJob2() override { return AbortJob(); }

    HRESULT SetMetadata(const char* tag, const char* value) override { return SetIn(metadata_, tag, value); }
    HRESULT GetMetadata(const char* tag, BSTR* out) override { return GetMapText(metadata_, tag, out); }
    HRESULT CreateMetadataEnumerator(IEnumMetadata** out) override;
    // User data lives in its own map: a tag set here neither shows up in GetMetadata nor replaces
    // an entry there.
    HRESULT SetUserData(const char* tag, const char* value) override { return SetIn(userData_, tag, value); }
    HRESULT GetUserData(const char* tag, BSTR* out) override { return GetMapText(userData_, tag, out); }
    HRESULT CreateUserDataEnumerator(IEnumMetadata** out) override;
    HRESULT SetRomanizedMetadata(const char* tag, const char* value) override
    {
        return SetIn(romanized_, tag, value);
    }
    HRESULT GetRomanizedMetadata(const char* tag, BSTR* out) override { return GetMapText(romanized_, tag, out); }
    HRESULT CreateRomanizedMetadataEnumerator(IEnumMetadata** out) override;

    HRESULT AddText(const char* type, const char* label, const char* text) override;
    HRESULT GetText(const char* type, BSTR* label, BSTR* text) override;
    HRESULT CreateTextEnumerator(IEnumTexts** out) override;
    HRESULT GetContentType(int32_t* out) override;
    HRESULT AddFileItem(IFileItem* item) override { return Append(fileItems_, item); }
    HRESULT CreateFileItemEnumerator(IEnumFileItems** out) override;
    HRESULT GetAudioFormat(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset,
                           int32_t* bitRate, int32_t* bitRate2) override;
    HRESULT GetAudioFormat5(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset,
                            int32_t* bitRate) override;
    HRESULT GetAudioFormat4(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset) override;

    HRESULT DeleteContent(int32_t force) override;
    HRESULT ReservedContent1() override { return E_NOTIMPL; }
    HRESULT ReservedContent2() override { return E_NOTIMPL; }
    HRESULT DeleteFromCard() override;
    HRESULT ReservedCard1() override { return E_NOTIMPL; }
    HRESULT ReservedCard2() override { return E_NOTIMPL; }
    HRESULT ReservedCard3() override { return E_NOTIMPL; }
    HRESULT UpdateCardText() override;
    HRESULT GetContentSize(int32_t* bytes) override;
    HRESULT ReservedSize1() override { return E_NOTIMPL; }
    HRESULT ReservedSize2() override { return E_NOTIMPL; }
    HRESULT ReservedSize3() override { return E_NOTIMPL; }
    HRESULT GetSizeOnCard(int32_t* kilobytes, ITitle* cardTitle) override;

    HRESULT SetStreamOption(const AspSoundEffects* settings) override;
    HRESULT SetStreamOption2(int32_t on) override;

private:
    ~CZovTrack() override;

    // The body is in zov_track.cpp, so other files depend on the instantiations made there; a list
    // of a new item type has to be used in that file or the link fails.
    template <class Item>
    static HRESULT Append(CompactVector<Item*>& list, Item* item);
    // Narrows the size to the 32-bit count the interface uses; marker and URL counts both pass
    // through it.
    static HRESULT Count(size_t size, int32_t* out);
    static HRESULT SetIn(TextMap& map, const char* tag, const char* value);

    // The stream operation registered under the audio reference, or null; no reference is taken.
    IAspOperation* RegisteredOperation() const;
    IEventManager* EventManager() const;
    // The audio block's size from the package registry: 0 with the size, else a failure.
    HRESULT ContentBytes(uint32_t* bytes) const;
    // The marker before the play position (strictly), as an index, or -1.
    int32_t CurrentMarkerIndex() const;
    HRESULT PlayFromMarker(IMarker* marker);
    // 0 when a job may start: an event manager, an idle player and no job held.
    HRESULT CheckJobStart() const;
    // Ends and deletes the held job: its stop hook when asked, then its finish.
    void EndJob(bool stop);
    // A card track: content type 3 and a card reference with two non-zero numbers.
    bool IsCardTrack(uint32_t* device, uint32_t* number);

    // Never holds null, because Append refuses it; the marker calls therefore use the entries
    // without a check.
    CompactVector<IMarker*> markers_;  // one reference each
    CompactVector<IFileItem*> fileItems_;  // one reference each
    // Null until Init, so each use tests it first.
    IContentLibrary* library_ = nullptr;  // no reference
    CompactText titleKey_;
    // Changing this text changes which operation the next playback call finds, even while another
    // one is playing.
    CompactText audioCel_;
    CompactText tsmCel_;
    CompactText thumbnailCel_;
    // GetUrl's index counts entries in this order, starting at 0.
    CompactVector<std::pair<CompactText, CompactText>> urls_;  // href, label
    int32_t duration_ = 0;
    CompactText isrc_;
    CompactText packagePath_;
    CompactText id_;
    CompactVector<IPageSequence*> sequences_;  // one reference each
    // The three maps are separate name spaces: the same tag may hold a different value in each.
    TextMap metadata_;
    TextMap userData_;
    TextMap romanized_;
    LabelledTextMap texts_;
    // Declared last, so it is destroyed first among the fields, while the texts and maps still
    // exist; the marker, file and sequence references, however, have already been released by the
    // destructor's body.
    std::unique_ptr<LibraryJob> job_;  // the one job the track runs
};

}  // namespace zov
