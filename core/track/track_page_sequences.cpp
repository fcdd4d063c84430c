// The track's page sequences: lookup by id, name and time, and the preload of its presentation.
#include "core/model/page_sequence_match.h"
#include "core/model/text_map.h"
#include "core/track/zov_track.h"
#include "event_manager.h"

namespace zov {
namespace {

// Finding nothing is still S_OK, with a null output, so callers must test the pointer as well as
// the result. The earliest match in list order wins, and no reference is added here to the
// sequence handed out.
template <class Accepts>
HRESULT FindFirst(std::span<IPageSequence* const> sequences, IPageSequence** out, Accepts&& accepts)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    for (IPageSequence* sequence : sequences) {
        if (accepts(sequence)) {
            *out = sequence;
            break;
        }
    }
    return S_OK;
}

}  // namespace

HRESULT CZovTrack::FindPageSequenceById(int32_t id, IPageSequence** out)
{
    return FindFirst(sequences_, out, [&](IPageSequence* s) { return HasControllerKind(s, id); });
}

HRESULT CZovTrack::FindPageSequenceByNameAt(const char* name, int32_t position, IPageSequence** out)
{
    // An empty name stands for the first sequence, whatever the time.
    if (TextOrEmpty(name).empty())
        return FindFirst(sequences_, out, [](IPageSequence*) { return true; });
    // Both tests must hold for the same sequence, so sequences sharing a name are told apart by
    // their time windows.
    return FindFirst(sequences_, out, [&](IPageSequence* s) {
        return IsInTimeWindow(s, position) && HasControllerName(s, name);
    });
}

HRESULT CZovTrack::FindPageSequenceByName(const char* name, IPageSequence** out)
{
    // Unlike the lookup with a position, an empty name gets no special treatment here and goes to
    // the name test as it is.
    return FindFirst(sequences_, out, [&](IPageSequence* s) { return HasControllerName(s, name); });
}

HRESULT CZovTrack::FindPageSequenceAt(int32_t position, IPageSequence** out)
{
    return FindFirst(sequences_, out, [&](IPageSequence* s) { return IsInTimeWindow(s, position); });
}

HRESULT CZovTrack::ResetPresentation()
{
    // Every sequence is asked to preload, whatever the earlier ones returned. The thumbnail
    // follows only if there is an event manager, and the result is S_OK in any case.
    for (IPageSequence* sequence : sequences_)
        sequence->PreloadPages();
    if (IEventManager* eventManager = EventManager())
        eventManager->PreloadPicture(thumbnailCel_.c_str());
    return S_OK;
}

}  // namespace zov
