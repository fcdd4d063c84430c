// The look-up of a disc: its table of contents through MCI, the control's two passes, the choice among
// several matches, and the disc's texts.
#include "app/cd/cddb/cd_audio_device.h"
#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb/cddb_ui.h"
#include "app/cd/cddb/com_text.h"
#include "app/shell/profile_settings.h"

using namespace cddb;

namespace {

constexpr int kMciErrorText = 58897;
constexpr int kNoTocText = 58898;
constexpr int kNoCandidateText = 58899;
constexpr int kNoMatchText = 58900;
constexpr int kLookupFailedText = 58891;

std::string Narrow(const std::u16string& text)
{
    return Bstr(text).Narrow();
}

}  // namespace

// Prepares the control in a fixed order (initialisation, proxy options, user registration) and
// then looks the disc up in at most two passes. LookUp's own result is not used: whether list
// holds records decides if the second pass runs and what is returned. A list that already has
// records gets one pass, which updates it in place.
bool CCDDBClient::LookUpDisc(const std::string& drive, CDDBDiscTexts& list)
{
    if (!Initialize())
        return false;
    bool taken = false;
    if (settings::ReadInt(settings::kUseProxy, settings::defaults::kUseProxy) == kUseProxyUndecided)
        taken = ResolveUndecidedProxy(true);
    ApplyOptions(taken ? kUseProxyYes : kUseProxyNo);
    if (!RegisterUser())
        return false;
    std::u16string toc;
    if (!ReadDiscToc(drive, &toc) || toc.empty())
        return false;
    SetLookupMode(true);
    LookUp(toc, list);
    if (list.empty()) {
        SetLookupMode(false);
        LookUp(toc, list);
    }
    return !list.empty();
}

// True means that the control could be initialised, not that a disc was read: when ReadDiscToc
// fails, text stays empty and so does *toc. The string itself has to be tested.
bool CCDDBClient::GetDiscToc(const std::string& drive, std::string* toc)
{
    if (!Initialize())
        return false;
    std::u16string text;
    ReadDiscToc(drive, &text);
    *toc = Narrow(text);
    return true;
}

void CCDDBClient::GetDiscIds(std::string* toc, std::string* id1, std::string* id2, std::string* note) const
{
    *toc = Narrow(discToc_);
    *id1 = Narrow(discId1_);
    *id2 = Narrow(discId2_);
    *note = Narrow(discNote_);
}

// With an empty drive name no device is opened here and device id 0 goes to the control. True is
// returned even when no TOC came back, so a caller has to check toc for emptiness too, as
// LookUpDisc does.
bool CCDDBClient::ReadDiscToc(const std::string& drive, std::u16string* toc)
{
    if (control_ == nullptr)
        return false;
    CdAudioDevice& device = GetCdAudioDevice();
    uint32_t deviceId = 0;
    const bool open = !drive.empty();
    if (open) {
        const uint32_t error = device.Open(drive, &deviceId);
        if (error != 0) {
            GetCddbUi().ShowMessage(CddbMessage::ByIdWithNumber(kMciErrorText, static_cast<int>(error), MessageOwner::kNone));
            return false;
        }
    }
    Bstr text;
    control_->TocFromMciDevice(static_cast<LONG>(deviceId), text.Out());
    *toc = text.Wide();
    if (toc->empty())
        GetCddbUi().ShowMessage(CddbMessage::ById(kNoTocText, MessageOwner::kNone));
    if (open)
        device.Close(deviceId);
    return true;
}

void CCDDBClient::SetLookupMode(bool firstPass)
{
    ChangeOptions([firstPass](ICDDBOptions& options) {
        options.SetLookupFlags(firstPass ? kCddbFirstPass : kCddbSecondPass);
    });
}

// False stands for an empty TOC, a missing control or a cancelled choice. A failed call, no match
// and a copied record give true alike, so whether texts were found shows in list.
bool CCDDBClient::LookUp(const std::u16string& toc, CDDBDiscTexts& list)
{
    if (toc.empty()) {
        GetCddbUi().ShowMessage(CddbMessage::ById(kNoTocText));
        return false;
    }
    if (control_ == nullptr)
        return false;
    LONG code = 0;
    const HRESULT hr = control_->LookUpToc(Bstr(toc).get(), 0, &code);
    if (FAILED(hr)) {
        // This result shows no message. Fetching the error object clears it from the thread, so
        // that a later error report does not pick up a stale one.
        if (hr == kCddbErrorNotFoundSilent) {
            Ref<IErrorInfo> ignored;
            GetErrorInfo(0, ignored.Out());
        } else {
            ShowComError(hr);
        }
        return true;
    }

    switch (code) {
    case kCddbOneMatch: {
        Ref<IUnknown> match;
        Ref<ICDDBDisc> disc;
        if (FAILED(control_->GetMatchedDisc(match.Out())) || !match ||
            FAILED(match->QueryInterface(IID_ICDDBDisc, disc.OutVoid())) || !disc)
            return true;
        if (lastDisc_ != nullptr)
            lastDisc_->Release();
        // lastDisc_ owns one reference: the previous disc is released first, and Detach passes
        // this one on without the holder releasing it at the end of the scope.
        lastDisc_ = disc.Detach();
        CopyDiscInfo(lastDisc_, list);
        return true;
    }
    case kCddbSeveralMatches: {
        Ref<IUnknown> match;
        Ref<ICDDBDiscs> discs;
        if (FAILED(control_->GetMatchedDisc(match.Out())) || !match ||
            FAILED(match->QueryInterface(IID_ICDDBDiscs, discs.OutVoid())) || !discs)
            return true;
        LONG count = 0;
        discs->GetCount(&count);
        CDDBDiscTexts choices;
        // The collection counts from 1 and choices from 0: item 1 becomes choices[0]. One
        // unreadable candidate ends the look-up; leaving it out would shift the rows after it away
        // from their item numbers.
        for (LONG i = 1; i <= count; ++i) {
            Ref<ICDDBDisc> candidate;
            if (FAILED(discs->GetItem(i, candidate.Out())) || !candidate)
                return true;
            Bstr title, artist;
            candidate->GetTitle(title.Out());
            candidate->GetArtist(artist.Out());
            CDDBTrackText record;
            record.title = title.Narrow();
            record.artist = artist.Narrow();
            SanitizeTexts(false, record);
            choices.push_back(std::move(record));
        }
        const std::optional<int> row = GetCddbUi().ChooseMatch(choices);
        if (!row)
            return false;
        Ref<ICDDBDisc> chosen;
        discs->GetItem(*row, chosen.Out());
        if (!chosen) {
            GetCddbUi().ShowMessage(CddbMessage::ById(kNoCandidateText));
            return true;
        }
        Bstr id1, id2;
        chosen->GetIdentifier1(id1.Out());
        chosen->GetIdentifier2(id2.Out());
        ICDDBDisc* disc = nullptr;
        // With both identifiers present the control is asked for the full record; otherwise the
        // candidate itself is used. Either way disc holds a reference that lastDisc_ takes over
        // below.
        if (!id1.Wide().empty() && !id2.Wide().empty()) {
            const HRESULT full = control_->GetFullDisc(chosen.get(), 0, &disc);
            if (FAILED(full) || disc == nullptr) {
                ShowComError(full);
                return true;
            }
        } else {
            disc = chosen.Detach();
        }
        if (lastDisc_ != nullptr)
            lastDisc_->Release();
        lastDisc_ = disc;
        CopyDiscInfo(lastDisc_, list);
        return true;
    }
    case kCddbNoMatch:
        // Keeps the TOC that was looked up, so that GetDiscIds can return it for a disc without a
        // record.
        discToc_ = toc;
        if (settings::ReadInt(settings::kShowCddbError, settings::defaults::kShowCddbError) != 0)
            GetCddbUi().ShowMessage(CddbMessage::ById(kNoMatchText));
        return true;
    default:
        GetCddbUi().ShowMessage(CddbMessage::ById(kLookupFailedText));
        return true;
    }
}
