// Turning a disc record of the control into disc-text records: Japanese discs keep single-byte texts as
// readings, other discs fill both forms of a single-byte text; a track without an artist takes the album's.
#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb/com_text.h"
#include "app/cd/cddb/mbcs_text.h"
#include "platform/text/codepage.h"

using namespace cddb;

namespace {

// Both limits allow at most 60 bytes: 30 characters of two bytes or 60 of one.
constexpr int kDoubleByteLimit = 30;
constexpr int kSingleByteLimit = 60;

}  // namespace

// Stores the disc's TOC, identifiers and note first, then walks the album (i = 0) and the tracks
// from 1 to count. An empty list is filled by appending; one with records is updated in place. A
// failing call ends the walk and leaves the records copied so far.
void CCDDBClient::CopyDiscInfo(ICDDBDisc* disc, CDDBDiscTexts& list)
{
    if (disc == nullptr)
        return;
    Bstr toc, id1, id2, note, language;
    disc->GetToc(toc.Out());
    disc->GetIdentifier1(id1.Out());
    disc->GetIdentifier2(id2.Out());
    disc->GetNote(note.Out());
    discToc_ = toc.Wide();
    discId1_ = id1.Wide();
    discId2_ = id2.Wide();
    discNote_ = note.Wide();

    LONG count = 0;
    if (FAILED(disc->GetTrackCount(&count)))
        return;
    disc->GetLanguageId(language.Out());
    const bool japanese = language.Wide() == u"44";
    // Decided once before the loop, because the first push_back would make an empty list look like
    // one to merge into.
    const bool merge = !list.empty();
    CDDBTrackText album;

    for (LONG i = 0; i <= count; ++i) {
        Bstr titleText, artistText;
        if (i == 0) {
            if (FAILED(disc->GetTitle(titleText.Out())) || FAILED(disc->GetArtist(artistText.Out())))
                return;
        } else {
            Ref<ICDDBTrack> track;
            if (FAILED(disc->GetTrack(i, track.Out())) || !track || FAILED(track->GetTitle(titleText.Out())) ||
                FAILED(track->GetArtist(artistText.Out())))
                return;
        }
        const size_t index = static_cast<size_t>(i);
        // When merging, tracks past the end of the list are dropped; the list does not grow.
        const bool mergeHere = merge && index < list.size();
        CDDBTrackText r;
        if (japanese) {
            // The single-byte fields serve as the work area: a text with a double-byte character
            // is moved to title or artist below, and one without stays where it is. In a merge
            // just the form that was found is written, so the other form in the list survives.
            r.romanizedTitle = titleText.Narrow();
            r.romanizedArtist = artistText.Narrow();
            SanitizeTexts(true, r);
            if (i >= 1 && r.romanizedArtist.empty()) {
                r.artist = album.artist;
                r.romanizedArtist = album.romanizedArtist;
            }
            if (!IsSingleByteText(r.romanizedTitle)) {
                r.title = CutToCharacters(r.romanizedTitle, kDoubleByteLimit);
                r.romanizedTitle.clear();
                if (mergeHere)
                    list[index].title = r.title;
            } else {
                r.romanizedTitle = CutToCharacters(r.romanizedTitle, kSingleByteLimit);
                if (mergeHere)
                    list[index].romanizedTitle = r.romanizedTitle;
            }
            if (!IsSingleByteText(r.romanizedArtist)) {
                r.artist = CutToCharacters(r.romanizedArtist, kDoubleByteLimit);
                r.romanizedArtist.clear();
                if (mergeHere)
                    list[index].artist = r.artist;
            } else {
                r.romanizedArtist = CutToCharacters(r.romanizedArtist, kSingleByteLimit);
                if (mergeHere)
                    list[index].romanizedArtist = r.romanizedArtist;
            }
        } else {
            r.title = titleText.Narrow();
            r.artist = artistText.Narrow();
            SanitizeTexts(false, r);
            if (i >= 1 && r.artist.empty()) {
                r.artist = album.artist;
                r.romanizedArtist = album.romanizedArtist;
            }
            // The long form has to be taken before title is cut: a single-byte title of 45
            // characters is kept whole in romanizedTitle and as its first 30 characters in title.
            if (IsSingleByteText(r.title) && r.romanizedTitle.empty())
                r.romanizedTitle = CutToCharacters(r.title, kSingleByteLimit);
            r.title = CutToCharacters(r.title, kDoubleByteLimit);
            // An artist taken from the album brings its own single-byte form, up to 60 characters;
            // the test for empty keeps that from being replaced by a copy of the 30-character
            // form.
            if (IsSingleByteText(r.artist) && r.romanizedArtist.empty())
                r.romanizedArtist = CutToCharacters(r.artist, kSingleByteLimit);
            r.artist = CutToCharacters(r.artist, kDoubleByteLimit);
            if (mergeHere)
                list[index] = r;
        }
        if (!merge)
            list.push_back(r);
        if (i == 0) {
            album.artist = r.artist;
            album.romanizedArtist = r.romanizedArtist;
        }
    }
}

void CCDDBClient::SanitizeTexts(bool singleByteForms, CDDBTrackText& record)
{
    SanitizeFileName(singleByteForms ? record.romanizedTitle : record.title);
    SanitizeFileName(singleByteForms ? record.romanizedArtist : record.artist);
}

// Replaces in place, one byte for one, so the length stays the same. The bytes 0x83 0x5C are one
// character and stay, while a 0x5C on its own becomes a space.
void CCDDBClient::SanitizeFileName(std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (platform::text::IsCp932LeadByte(c)) {
            ++i;  // the trail byte may have the code of a separator; it is part of the character
            continue;
        }
        switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': case '~':
            text[i] = ' ';
            break;
        default: break;
        }
    }
}
