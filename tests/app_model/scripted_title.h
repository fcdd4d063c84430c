// A playlist double whose shuffle is a permutation the test gives, so that the play queue's mapping of
// a shuffled play order to entries can be checked exactly; its tracks are the core's own, with their
// content found (or not) through a library double's name registry.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/app_model/model_fixture.h"
#include "tests/support/core/format_stream_operation.h"
#include "tests/support/core/unimplemented_content.h"

namespace model_test {

// Provides a playlist whose shuffled order is known in advance, together with the enumerator and
// the name registry it needs. ScriptedTitle keeps the tracks in list order; SetPlayMode switches
// between that and a shuffled order, and positions are translated through ListIndexAt, which
// Active uses to build the sequence handed to TrackList. NamesLibrary decides separately whether a
// track's content is found. Track pointers are held and handed out without adding references, so
// the test must keep the tracks alive.
class TrackList final : public CZovObject<IEnumTracks> {
public:
    explicit TrackList(std::vector<ITrack*> tracks) : tracks_(std::move(tracks)) {}
    HRESULT Clone(IZovEnumerator<ITrack>**) override { return E_NOTIMPL; }
    // Fewer items than asked for gives 1, not S_OK, though those found are still delivered. With
    // three tracks and a count of 2, the calls fetch 2, then 1, then 0.
    HRESULT Next(uint32_t count, ITrack** items, uint32_t* fetched) override
    {
        uint32_t n = 0;
        while (n < count && next_ < tracks_.size())
            items[n++] = tracks_[next_++];
        *fetched = n;
        return n == count ? S_OK : 1;
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT Skip(uint32_t) override { return E_NOTIMPL; }

private:
    // A copy made at creation, so a later change of play mode does not affect an enumeration under
    // way.
    std::vector<ITrack*> tracks_;
    size_t next_ = 0;
};

// Answers a track's content through the names registered here.
class NamesLibrary final : public test_support::UnimplementedLibrary {
public:
    // Only the presence of the key counts, not its bool. Each present name yields the address of
    // the one shared operation.
    HRESULT FindName(const char* name, intptr_t* value) override
    {
        *value = present.count(name) ? reinterpret_cast<intptr_t>(&operation) : 0;
        return *value != 0 ? S_OK : E_FAIL;
    }
    std::map<std::string, bool> present;
    test_support::FormatStreamOperation operation{{}};
};

class ScriptedTitle final : public test_support::UnimplementedTitle {
public:
    // Duplicates are accepted, so a track can be listed twice.
    HRESULT AddTrack(ITrack* track) override
    {
        list.push_back(track);
        return S_OK;
    }
    HRESULT GetTrackCount(int32_t* out) override
    {
        *out = static_cast<int32_t>(list.size());
        return S_OK;
    }
    HRESULT GetCurrentTrack(ITrack** out) override
    {
        *out = current ? Active()[*current] : nullptr;
        return current ? S_OK : E_FAIL;
    }
    // Turns the index from 0 into a position from 1, and leaves the output untouched when there is
    // no current track.
    HRESULT GetCurrentPosition(int32_t* out) override
    {
        if (!current)
            return E_INVALIDARG;
        *out = static_cast<int32_t>(*current) + 1;
        return S_OK;
    }
    // Accepts 1 up to the track count; otherwise the current track stays as it was.
    HRESULT SetCurrentPosition(int32_t position) override
    {
        if (position < 1 || position > static_cast<int32_t>(list.size()))
            return 87;
        current = static_cast<size_t>(position) - 1;
        return S_OK;
    }
    // Finds the first match only: for t2 in t1, t2, t3, t4, t2 the answer is 2, not 5. An unlisted
    // track gives 0, still with S_OK.
    HRESULT GetPositionOfTrack(ITrack* track, int32_t* out) override
    {
        const std::vector<ITrack*> active = Active();
        const auto found = std::find(active.begin(), active.end(), track);
        *out = found == active.end() ? 0 : static_cast<int32_t>(found - active.begin()) + 1;
        return S_OK;
    }
    HRESULT CreateTrackEnumerator(IEnumTracks** out) override
    {
        *out = new TrackList(Active());
        (*out)->AddRef();
        return S_OK;
    }
    // Kind 2: the scripted permutation with the current entry moved to the front.
    HRESULT SetPlayMode(int32_t mode, int32_t apply, int32_t) override
    {
        // Only the low byte chooses between shuffle and list order. With apply 0 the mode is
        // merely recorded.
        if (apply && (mode & 0xFF) == 0) {
            // The current track's list index must be taken before order is replaced, because a
            // title already shuffled translates through the old order.
            const std::optional<size_t> entry = current ? std::optional<size_t>(ListIndexAt(*current)) : std::nullopt;
            order = permutation;
            if (entry) {
                // Relies on the permutation containing each list index; erasing an entry that is
                // not found would be undefined.
                order.erase(std::find(order.begin(), order.end(), *entry));
                order.insert(order.begin(), *entry);
                current = 0;
            }
            shuffled = true;
        } else if (apply && shuffled && (mode & 0xFF) != 0) {
            // Converts while shuffled is still set, as the translation would otherwise change
            // nothing: with order {3, 5, 2, 0, 4, 1}, current 0 becomes list index 3.
            if (current)
                current = ListIndexAt(*current);
            shuffled = false;
        }
        playMode = mode;
        return S_OK;
    }
    HRESULT GetPlayMode(int32_t* out) override
    {
        *out = playMode;
        return S_OK;
    }
    HRESULT RemoveTrack(ITrack*) override
    {
        // Counted but not carried out, so a test can prove that loading a queue removes nothing.
        ++removals;
        return S_OK;
    }
    HRESULT SavePackage(const char*) override
    {
        ++saves;
        return S_OK;
    }
    HRESULT GetPackagePath(BSTR* out) override
    {
        *out = SysAllocString(u"C:\\mix.sdi");
        return S_OK;
    }

    std::vector<ITrack*> Active() const
    {
        std::vector<ITrack*> active;
        for (size_t i = 0; i < list.size(); ++i)
            active.push_back(list[ListIndexAt(i)]);
        return active;
    }
    // While shuffled, order must have an element for each listed track, or this reads past its
    // end.
    size_t ListIndexAt(size_t position) const { return shuffled ? order[position] : position; }

    std::vector<ITrack*> list;
    std::vector<size_t> permutation;  // list indexes in the order the shuffle gives
    // Used only while shuffled; it differs from permutation by the current entry moved to the
    // front.
    std::vector<size_t> order;
    bool shuffled = false;
    std::optional<size_t> current;  // position in the active order
    int32_t playMode = 1;
    int removals = 0;
    int saves = 0;
};

}  // namespace model_test
