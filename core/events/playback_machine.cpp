// The event manager as player and presentation controller: stream notices become events and playback
// steps (the pause between tracks, intro mode, a stream that moves on by itself), and the page sequence
// of the current place is shown; every notice is then handed to the shown sequence's controller.
#include <algorithm>
#include <cstring>
#include <utility>

#include "asp_operation.h"
#include "content_library.h"
#include "content_model.h"
#include "core/events/zov_event_manager.h"
#include "core/util/bstr_text.h"
#include "event_manager_events.h"
#include "platform/timers/timers.h"
#include "zov_result.h"

namespace zov {
namespace {

// Returned by ShowSequenceAt when no lookup finds a sequence. It is positive, so SUCCEEDED accepts
// it and callers compare with S_OK instead.
constexpr int32_t kNoSequence = 22;
constexpr int32_t kTitleTrack = -3;
constexpr int32_t kIntroLimitMs = 10000;
constexpr int32_t kIntroBit = 0x8000;
// Compared with bits 8-11 of the play mode, apart from the low byte and the intro bit: mode 0x8301
// has this value, a nonzero low byte and intro mode all at once.
constexpr int32_t kRepeatCurrent = 0x300;

// Play states of notice 18.
enum AspPlayState : int32_t {
    kOpening = 0,
    kPlayingFrom = 1,
    kFinishedNormally = 2,
    kFinishedAbnormally = 3,
    kStoppedState = 4,
    kPausedState = 5,
    kResumedState = 6,
};

// The one timer that waits between tracks; there is one event manager per process.
struct SlideshowTimer {
    // 0 while no timer runs; StopSlideshowTimer relies on this to tell whether a wait is pending.
    UINT_PTR id = 0;
    CZovEventManager* owner = nullptr;
    bool resumeMode = false;
    ITrack* waiting = nullptr;  // resume mode: the track whose stream waits, with a reference
} g_timer;

void DropWaitingTrack()
{
    if (g_timer.waiting != nullptr)
        g_timer.waiting->Release();
    g_timer.waiting = nullptr;
}

}  // namespace

// Gives null without a library or on any answer but S_OK. The methods here use the title as
// borrowed and do not release it.
ITitle* CZovEventManager::CurrentTitle()
{
    ITitle* title = nullptr;
    if (library_ == nullptr || library_->GetCurrentTitle(&title) != S_OK)
        return nullptr;
    return title;
}

void CZovEventManager::FireText(int32_t id)
{
    // Zeroed, so that listeners which read the record as text find an empty string.
    EventText text{};
    FireEvent(id, &text);
}

// Starts the wait between tracks, replacing one already running. The timer has no window, so
// OnTimer runs on this thread and only while it dispatches messages. An interval below 1 is raised
// to 1 ms.
void CZovEventManager::ArmTimer(bool resumeMode)
{
    KillTimer();
    g_timer.owner = this;
    g_timer.resumeMode = resumeMode;
    g_timer.id = ::SetTimer(nullptr, 0, static_cast<UINT>(std::max(trackInterval_, 1)), &CZovEventManager::OnTimer);
}

// Also releases the waiting track, so a caller that arms the timer must store its track after
// ArmTimer, not before. The owner is left set for ForgetTimer.
void CZovEventManager::KillTimer()
{
    if (g_timer.id != 0)
        ::KillTimer(nullptr, g_timer.id);
    g_timer.id = 0;
    DropWaitingTrack();
}

void CALLBACK CZovEventManager::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // A Windows timer repeats until it is killed, and each wait must end only once.
    if (g_timer.id != 0)
        ::KillTimer(nullptr, g_timer.id);
    g_timer.id = 0;
    CZovEventManager* owner = g_timer.owner;
    const bool resume = g_timer.resumeMode;
    // Taken out of the shared record before any call below, so that a nested KillTimer cannot
    // release the track while it is in use. The reference is dropped at the end.
    ITrack* waiting = std::exchange(g_timer.waiting, nullptr);
    g_timer.resumeMode = false;
    if (owner != nullptr && resume) {
        if (waiting != nullptr)
            waiting->TogglePause();
        else if (ITitle* title = owner->CurrentTitle())
            title->TogglePause();
    } else if (owner != nullptr) {
        // The wait after a finished track is over: these are the steps OnPlayStateNotice takes at
        // once when there is no interval.
        owner->position_ = 0;
        owner->FireText(kEventTrackEnded);
        owner->PlayNext();
    }
    if (waiting != nullptr)
        waiting->Release();
}

// Listeners hear of a stop only if a wait was really cut short; without a timer nothing is fired.
HRESULT CZovEventManager::StopSlideshowTimer()
{
    if (g_timer.id == 0)
        return S_OK;
    KillTimer();
    FireText(kEventStopped);
    return S_OK;
}

void CZovEventManager::ForgetTimer()
{
    // Only the manager that armed the timer may cancel it.
    if (g_timer.owner == this) {
        KillTimer();
        g_timer.owner = nullptr;
    }
}

// The title's position less one: position 3 gives 2, and no title or a failed query gives -1.
HRESULT CZovEventManager::GetCurrentIndex(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    if (ITitle* title = CurrentTitle()) {
        if (title->GetCurrentPosition(out) != S_OK)
            *out = 0;
    }
    *out -= 1;
    return S_OK;
}

HRESULT CZovEventManager::PlayNext()
{
    if (ITitle* title = CurrentTitle())
        return title->PlayNext();
    // Without a title there is nothing to advance to, so a track playing on its own is stopped.
    ITrack* track = nullptr;
    if (library_ != nullptr && library_->GetCurrentTrack(&track) == S_OK && track != nullptr)
        return track->Stop();
    return E_NOTIMPL;
}

HRESULT CZovEventManager::PlayPrevious()
{
    ITitle* title = CurrentTitle();
    return title != nullptr ? title->PlayPrevious() : E_NOTIMPL;
}

// Turns a stream notice into events first and then passes it on to the page controller, whose
// answer is returned. `code` is pointer-sized because the output block notice carries such a
// value; the other cases narrow it to 32 bits.
HRESULT CZovEventManager::OnNotify(int32_t type, intptr_t code, int32_t value, int32_t extra)
{
    switch (type) {
    case kNoticePosition:
        OnPositionNotice(static_cast<int32_t>(code), value);
        break;
    case kNoticeProgress: {
        EventProgressRecord record{static_cast<int32_t>(code), value};
        FireEvent(kEventProgress, &record);
        break;
    }
    case kNoticeBytesWritten: {
        EventPositionRecord record{static_cast<int32_t>(code), value};
        FireEvent(kEventBytesWritten, &record);
        break;
    }
    case kNoticeFinished: {
        position_ = 0;
        EventFinishedRecord record{0, 0, static_cast<int32_t>(code)};
        FireEvent(kEventJobFinished, &record);
        break;
    }
    case kNoticePlayState:
        OnPlayStateNotice(static_cast<int32_t>(code), value);
        break;
    case kNoticeOutputBlockPlayed: {
        EventOutputBlockRecord record{static_cast<uintptr_t>(code)};
        FireEvent(kEventOutputBlockPlayed, &record);
        break;
    }
    default:
        break;  // an input notice for the page controller
    }
    // Read after the switch, because handling a notice may have shown another sequence; the
    // controller of the new one gets the notice.
    if (currentSequence_ == nullptr)
        return S_OK;
    IPageController* controller = currentSequence_->GetController();
    return controller != nullptr ? controller->OnInput(type, code, value, extra) : S_OK;
}

void CZovEventManager::OnPlayStateNotice(int32_t code, int32_t value)
{
    switch (code) {
    case kOpening:
        if (ITitle* title = CurrentTitle()) {
            ITrack* track = nullptr;
            title->GetCurrentTrack(&track);
            title->PreloadPresentation(track);
        }
        FireText(kEventStreamOpening);
        break;
    case kPlayingFrom:
        // A provisional number: position notices replace it with the track they name.
        trackNumber_ = 1;
        position_ = value;
        FireText(kEventPlaying);
        break;
    case kFinishedNormally: {
        int32_t hasNext = 0;
        ITitle* title = CurrentTitle();
        // With an interval set and a next track to come, the end event and the step onward are put
        // off until OnTimer. Otherwise the case falls through and does both now.
        if (trackInterval_ != 0 && title != nullptr && title->HasNext(&hasNext) == S_OK && hasNext) {
            ArmTimer(false);
            break;
        }
        [[fallthrough]];
    }
    case kFinishedAbnormally:
        position_ = 0;
        FireText(kEventTrackEnded);
        PlayNext();
        break;
    case kStoppedState:
        // Without this, a wait still pending would start the next track after the stop.
        KillTimer();
        FireText(kEventStopped);
        break;
    case kPausedState:
        FireText(kEventPaused);
        break;
    case kResumedState:
        FireText(kEventResumed);
        break;
    default:
        break;
    }
}

// Handles a track change first, then updates the counters, fires the position or pause event,
// applies the intro limit and finally makes sure a sequence is shown. The early returns leave
// trackNumber_ and position_ as they were and fire no position event.
void CZovEventManager::OnPositionNotice(int32_t track, int32_t position)
{
    ITitle* title = CurrentTitle();
    int32_t titlePosition = 0;
    // Both numbers must differ. With trackNumber_ 3 and a notice for track 4, a title still at 3
    // means the stream ran on alone; a title already at 4 made the change itself.
    if (track != trackNumber_ && title != nullptr && title->GetCurrentPosition(&titlePosition) == S_OK &&
        titlePosition != track) {
        // The stream moved on to another track by itself (an audio CD plays on).
        int32_t mode = 0, kind1 = 0, hasNext = 0;
        title->GetPlayMode(&mode);
        title->IsKind1(&kind1);
        const bool waits = trackInterval_ != 0 && title->HasNext(&hasNext) == S_OK && hasNext;
        if ((mode & 0xF00) == kRepeatCurrent && kind1) {
            PlayPrevious();
            return;
        }
        // A nonzero low byte lets the stream run on and the title follow. With zero, a title of
        // kind 1 is stopped or stepped on through PlayNext instead.
        if ((mode & 0xFF) != 0) {
            if (kind1 && waits) {
                // The stream waits the interval; the same stream resumes when it is over.
                ITrack* waiting = nullptr;
                title->GetCurrentTrack(&waiting);
                title->TogglePause();
                ArmTimer(true);
                // Stored after ArmTimer, which clears this field. Holding the track itself lets
                // OnTimer resume the stream that was paused, although the title's position changes
                // just below.
                if (waiting != nullptr) {
                    waiting->AddRef();
                    g_timer.waiting = waiting;
                }
            }
            // The title follows the stream either way, so that its position names the track heard.
            title->SetCurrentPosition(track);
            FireEvent(kEventTrackChanged, nullptr);
        } else if (kind1) {
            if (waits) {
                // Stop precedes ArmTimer because a stopped notice kills a running timer; one that
                // arrives during Stop finds none to kill.
                title->Stop();
                ArmTimer(false);
            } else {
                PlayNext();
            }
            return;
        } else {
            title->SetCurrentPosition(track);
            FireEvent(kEventTrackChanged, nullptr);
        }
    }
    // Counts only when the last state event was also a position: going from 1000 to 1250 adds 250.
    // The first notice after a start, pause or resume adds nothing.
    if (playState_ == kEventPosition)
        playedTime_ += position - position_;
    trackNumber_ = track;
    position_ = position;
    int32_t paused = 0;
    if (title != nullptr) {
        ITrack* current = nullptr;
        if (title->GetCurrentTrack(&current) == S_OK && current != nullptr)
            current->IsPaused(&paused);
    }
    if (paused) {
        // Event 8 carries a text when the pause itself is announced: its record is as long as one, so a
        // listener that reads it as text never reads past it.
        union {
            EventPositionRecord position;
            EventText text;
        } record{};
        // Firing the pause event rather than a position keeps playState_ at paused, so that played
        // time does not grow.
        record.position = {track, position};
        FireEvent(kEventPaused, &record);
    } else {
        EventPositionRecord record{track, position};
        FireEvent(kEventPosition, &record);
    }
    // Intro mode moves on once the position passes the limit: 10000 still plays, 10001 skips to
    // the next track. A paused track is left alone.
    int32_t mode = 0;
    if (!paused && title != nullptr && title->GetPlayMode(&mode) == S_OK && (mode & kIntroBit) &&
        position > kIntroLimitMs)
        PlayNext();
    if (currentSequence_ == nullptr)
        ShowSequenceAt(trackNumber_, position_, "");
}

IPageSequence* CZovEventManager::FindSequenceByName(const char* name, int32_t track, int32_t position)
{
    ITitle* title = CurrentTitle();
    IPageSequence* found = nullptr;
    if (title == nullptr || title->FindPageSequenceByNameAt(name ? name : "", track, position, 1, &found) != S_OK)
        return nullptr;
    return found;
}

// Tries the given name, then the unnamed search, then the plain lookup by place, and shows the
// first hit. When all fail, the current sequence stays.
HRESULT CZovEventManager::ShowSequenceAt(int32_t track, int32_t position, const char* name)
{
    IPageSequence* found = FindSequenceByName(name, track, position);
    if (found == nullptr && name != nullptr && *name != '\0')
        found = FindSequenceByName("", track, position);
    if (found == nullptr) {
        ITitle* title = CurrentTitle();
        if (title == nullptr || title->FindPageSequenceAt(track, position, 1, &found) != S_OK)
            found = nullptr;
    }
    if (found == nullptr)
        return kNoSequence;
    SetCurrentSequence(found);
    return S_OK;
}

HRESULT CZovEventManager::SetCurrentSequence(IPageSequence* sequence)
{
    if (sequence == currentSequence_)
        return S_OK;
    IPageSequence* old = currentSequence_;
    // Switched before Stop and Start, so that calls coming back into the manager meanwhile see the
    // new sequence. The old one stops before the new one starts; null just leaves none shown.
    currentSequence_ = sequence;
    if (old != nullptr)
        old->Stop();
    if (sequence != nullptr)
        sequence->Start();
    return S_OK;
}

HRESULT CZovEventManager::ShowTitleSequence(int32_t which)
{
    if (which == 2)
        return S_OK;
    if (which == 0 || which == 1) {
        ITitle* title = CurrentTitle();
        IPageSequence* found = nullptr;
        // The numbers are swapped: `which` 0 looks up id 1, and 1 looks up id 0. A failed lookup
        // falls back to the sequence of the current place.
        if (title != nullptr && title->FindPageSequenceById(which == 0 ? 1 : 0, 0, &found) == S_OK &&
            found != nullptr) {
            SetCurrentSequence(found);
            return S_OK;
        }
    }
    ShowSequenceAt(trackNumber_, position_, "");
    return S_OK;
}

HRESULT CZovEventManager::Menu(int32_t kind)
{
    if (kind == 1)
        return S_OK;
    // Works as a toggle: a nonzero kind opens the menu, but if the shown controller is already
    // named "Menu", or no other menu is found, the sequence of the current place is shown.
    if (kind != 0) {
        IPageController* controller = currentSequence_ ? currentSequence_->GetController() : nullptr;
        const char* name = controller ? controller->GetName() : nullptr;
        if (name == nullptr || std::strcmp(name, "Menu") != 0) {
            IPageSequence* menu = FindSequenceByName("Menu", trackNumber_, position_);
            if (menu != nullptr && menu != currentSequence_) {
                SetCurrentSequence(menu);
                return S_OK;
            }
        }
    }
    ShowSequenceAt(trackNumber_, position_, "");
    return S_OK;
}

HRESULT CZovEventManager::Title(int32_t kind)
{
    ITitle* title = CurrentTitle();
    if (kind == 1) {
        if (title != nullptr)
            title->PlayFirst();
        return S_OK;
    }
    // Playback stops before the title page is looked up under its own track number, at position 0.
    if (title != nullptr)
        title->Stop();
    ShowSequenceAt(kTitleTrack, 0, "Title");
    return S_OK;
}

HRESULT CZovEventManager::GoToNamed(const char* name)
{
    // A miss is still S_OK, but no event is fired. After a fallback the event carries the name
    // asked for, not that of the sequence shown.
    if (ShowSequenceAt(trackNumber_, position_, name) != S_OK)
        return S_OK;
    EventText text{};
    if (name != nullptr)
        std::strncpy(text.text, name, sizeof text.text - 1);
    // The zeroed record and the limit of one less than its size keep the text terminated; longer
    // names are cut.
    return FireEvent(kEventNamedSequenceShown, &text);
}

HRESULT CZovEventManager::SetPageVisible(int32_t visible)
{
    // Remembered even when no page is shown. Below, the page is called only if its active state
    // differs from the one wanted.
    pageVisible_ = visible;
    IMenuPage* page = nullptr;
    if (currentSequence_ == nullptr || currentSequence_->GetCurrentPage(&page) != S_OK || page == nullptr)
        return S_OK;
    int32_t active = 0;
    page->IsActive(&active);
    if (visible && !active)
        page->Activate(visible);
    else if (!visible && active)
        page->Deactivate();
    return S_OK;
}

BOOL CZovEventManager::AttachToTrack(IPageSequence* sequence, const char* isrc)
{
    ITrack* track = nullptr;
    if (library_ == nullptr || library_->FindTrackByIsrc(isrc, &track) != S_OK || track == nullptr)
        return FALSE;
    // The link is made in both directions; when the track is not found, neither side is touched.
    track->AddPageSequence(sequence);
    sequence->SetTrack(track);
    return TRUE;
}

// Finds the first title whose whole name matches, case included. `out` is written only on a match,
// so callers must check the result first.
BOOL CZovEventManager::FindTitleByName(const char* name, ITitle** out)
{
    IEnumTitles* titles = nullptr;
    if (library_ == nullptr || name == nullptr || library_->CreateTitleEnumerator(&titles) != S_OK ||
        titles == nullptr)
        return FALSE;
    BOOL found = FALSE;
    ITitle* title = nullptr;
    uint32_t fetched = 0;
    while (!found && titles->Next(1, &title, &fetched) == S_OK && fetched == 1) {
        BSTR text = nullptr;
        std::string narrow;
        if (title->GetName(&text) == S_OK)
            BstrToNarrow(text, narrow);
        // Freed on each round; SysFreeString accepts null, so a failed GetName needs no special
        // case.
        SysFreeString(text);
        if (narrow == name) {
            *out = title;
            found = TRUE;
        }
    }
    titles->Release();
    return found;
}

}  // namespace zov
