// Finding a title's tracks by ISRC, audio reference, path and title key. A finder compares whole texts:
// a prefix or an empty text is no match, so an empty ISRC or path never stands for every track.
#include <cctype>
#include <string>
#include <string_view>

#include "content_library.h"
#include "core/title/zov_title.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "core/util/text_utils.h"

namespace zov {
namespace {

// The text a track getter hands out, as narrow text ("" when it cannot be read).
template <class Getter>
std::string TrackText(ITrack* track, Getter getter)
{
    std::string text;
    BSTR value = nullptr;
    if (SUCCEEDED((track->*getter)(&value)))
        BstrToNarrow(value, text);
    SysFreeString(value);
    return text;
}

// Equal lengths and equal characters ignoring letter case.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return a.empty() || CompareNoCase(std::string(a).c_str(), std::string(b).c_str(), static_cast<int>(a.size())) == 0;
}

// Equal after upper-casing both, a backslash counting as a forward slash.
bool SamePath(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) {
            return c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

}  // namespace

HRESULT CZovTitle::FindTrackByIsrc(const char* isrc, ITrack** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    const std::string_view wanted = TextOrEmpty(isrc);
    if (wanted.empty())
        return S_OK;
    for (ITrack* track : orders_.List()) {
        if (EqualNoCase(wanted, TrackText(track, &ITrack::GetIsrc))) {
            *out = track;
            break;
        }
    }
    return S_OK;
}

HRESULT CZovTitle::FindTrackByAudioCel(const char* reference, ITrack** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    const std::string_view wanted = TextOrEmpty(reference);
    for (ITrack* track : orders_.List()) {
        if (TrackText(track, &ITrack::GetAudioCel) == wanted) {
            *out = track;
            break;
        }
    }
    return S_OK;
}

HRESULT CZovTitle::FindTrackByPath(const char* path, ITrack** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    const std::string_view wanted = TextOrEmpty(path);
    if (wanted.empty())
        return S_OK;
    IEventManager* eventManager = EventManager();
    for (ITrack* track : orders_.Active()) {
        const std::string reference = TrackText(track, &ITrack::GetAudioCel);
        if (reference.empty())
            continue;
        std::string resolved;
        if (EqualNoCase(wanted, reference) ||
            (SUCCEEDED(ResolvePackUrlPath(resolved, reference, eventManager)) && SamePath(wanted, resolved))) {
            *out = track;
            break;
        }
    }
    return S_OK;
}

HRESULT CZovTitle::FindLinkedTrack(const char* key, ITrack** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    BSTR wanted = NarrowToBstr(TextOrEmpty(key));
    if (wanted == nullptr)
        return E_OUTOFMEMORY;
    const std::u16string_view wantedText(wanted, SysStringLen(wanted));
    for (ITrack* track : linkedTracks_) {
        BSTR trackKey = nullptr;
        const bool same = SUCCEEDED(track->GetTitleKey(&trackKey)) && trackKey != nullptr &&
                          std::u16string_view(trackKey, SysStringLen(trackKey)) == wantedText;
        SysFreeString(trackKey);
        if (same) {
            *out = track;
            break;
        }
    }
    SysFreeString(wanted);
    return S_OK;
}

}  // namespace zov
