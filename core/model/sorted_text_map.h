// A map from text tags to values, one value per tag, read in ascending byte order of the tags. The
// entries lie in one array sorted by tag rather than in a tree node each: a loaded library holds
// thousands of these maps, most with a handful of entries. A map that is filled in tag order, or is
// small, stays sorted as it is filled. In a larger one, tags that come out of order wait at the end of
// the array and are merged in at the next read, or once they are as many as the sorted ones, so that
// filling a map from a long description in any order costs O(n log n) rather than O(n^2). Reads are
// therefore const but may reorder the array; the model runs on one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "core/model/compact_text.h"
#include "core/model/compact_vector.h"

namespace zov {

template <class Value>
class SortedTextMap {
public:
    struct Entry {
        CompactText tag;
        Value value;
    };

    // Inserts the tag when absent, then stores the value.
    void Set(std::string_view tag, Value value);
    // The entry of the tag, or null.
    const Entry* Find(std::string_view tag) const;
    size_t size() const
    {
        Merge();
        return entries_.size();
    }
    // The entry at a place of the ascending tag order, below size().
    const Entry& operator[](size_t place) const
    {
        Merge();
        return entries_[place];
    }

private:
    using Iterator = Entry*;

    // Below this size an entry that comes out of order is inserted in place.
    static constexpr size_t kInsertInPlace = 32;

    static bool TagBefore(const Entry& entry, std::string_view tag) { return entry.tag.View() < tag; }
    static bool EntryBefore(const Entry& a, const Entry& b) { return a.tag.View() < b.tag.View(); }
    Iterator SortedEnd() const { return entries_.end() - static_cast<std::ptrdiff_t>(pending_); }
    void Merge() const;

    // Sorted with unique tags, then `pending_` entries in the order they were set, whose tags are not
    // among the sorted ones but may repeat (the last one set wins).
    mutable CompactVector<Entry> entries_;
    mutable uint32_t pending_ = 0;
};

template <class Value>
void SortedTextMap<Value>::Set(std::string_view tag, Value value)
{
    const Iterator sortedEnd = SortedEnd();
    const Iterator at = std::lower_bound(entries_.begin(), sortedEnd, tag, TagBefore);
    if (at != sortedEnd && at->tag.View() == tag) {
        at->value = std::move(value);
        return;
    }
    if (pending_ == 0 && (at == entries_.end() || entries_.size() < kInsertInPlace)) {
        entries_.insert(at, Entry{CompactText(tag), std::move(value)});
        return;
    }
    entries_.push_back(Entry{CompactText(tag), std::move(value)});
    ++pending_;
    if (pending_ > std::max(kInsertInPlace, entries_.size() - pending_))
        Merge();
}

template <class Value>
auto SortedTextMap<Value>::Find(std::string_view tag) const -> const Entry*
{
    Merge();
    const Entry* at = std::lower_bound(entries_.begin(), entries_.end(), tag, TagBefore);
    return at != entries_.end() && at->tag.View() == tag ? at : nullptr;
}

template <class Value>
void SortedTextMap<Value>::Merge() const
{
    if (pending_ == 0)
        return;
    const Iterator middle = SortedEnd();
    std::stable_sort(middle, entries_.end(), EntryBefore);
    std::inplace_merge(entries_.begin(), middle, entries_.end(), EntryBefore);
    // Equal tags now lie together in the order they were set: the last of each run stays.
    Iterator kept = entries_.begin();
    for (Iterator run = entries_.begin(); run != entries_.end();) {
        Iterator last = run;
        while (std::next(last) != entries_.end() && std::next(last)->tag.View() == run->tag.View())
            ++last;
        if (kept != last)
            *kept = std::move(*last);
        ++kept;
        run = std::next(last);
    }
    entries_.erase(kept, entries_.end());
    pending_ = 0;
}

}  // namespace zov
