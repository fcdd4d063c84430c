/*
 * Walks the two kinds of text map by index and hands each entry out as freshly made BSTRs. A
 * shared base holds the map pointer and the cursor and does Reset, Skip and the creation of
 * objects; the two final classes add Next and Clone for the shape of their entries. Next looks up
 * the entry under the cursor, lets HandOut make all its texts, and moves on only when that
 * succeeded.
 */
#include "core/model/map_enumerators.h"

#include <new>

namespace zov {
namespace {

// The cursor shared by both map enumerators: an index into the map, whose end is read at every call.
template <class Interface, class Map>
class CZovMapEnumerator : public CZovObject<Interface> {
public:
    CZovMapEnumerator(const Map* map, size_t cursor) : map_(map), cursor_(cursor) {}

    HRESULT Reset() override
    {
        cursor_ = 0;
        return S_OK;
    }

    HRESULT Skip(uint32_t count) override
    {
        const size_t size = map_->size();
        const size_t left = cursor_ < size ? size - cursor_ : 0;
        // Comparing with what is left first keeps the sum within the map. With 5 entries and the
        // cursor at 3, Skip(4) stops at 5 with S_FALSE, while Skip(2) also stops at 5 but answers
        // S_OK.
        cursor_ = count > left ? size : cursor_ + count;
        return count > left ? S_FALSE : S_OK;
    }

protected:
    // The entry under the cursor, or null at the end.
    const typename Map::Entry* Current() const { return cursor_ < map_->size() ? &(*map_)[cursor_] : nullptr; }

    template <class Derived, class Out>
    static HRESULT Make(const Map* map, size_t cursor, Out** out)
    {
        if (out == nullptr)
            return E_POINTER;
        // A failed allocation leaves null in *out; otherwise the AddRef below is the reference the
        // caller must release.
        auto* enumerator = new (std::nothrow) Derived(map, cursor);
        *out = enumerator;
        if (enumerator == nullptr)
            return E_OUTOFMEMORY;
        enumerator->AddRef();
        return S_OK;
    }

    const Map* map_;
    size_t cursor_;
};

// Frees what was made when a later text could not be.
HRESULT HandOut(std::initializer_list<std::pair<std::string_view, BSTR*>> texts)
{
    // All pointers are checked before the first BSTR is made, so E_POINTER leaves nothing to free.
    for (const auto& [text, out] : texts)
        if (out == nullptr)
            return E_POINTER;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (FAILED(TextToBstr(it->first, it->second))) {
            // The text that failed already has null in its place, so only the ones before it are
            // undone. If a label fails, the type is freed and set to null, and the text after it
            // is never written.
            for (auto made = texts.begin(); made != it; ++made) {
                SysFreeString(*made->second);
                *made->second = nullptr;
            }
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

class CZovMetadataEnumerator final : public CZovMapEnumerator<IEnumMetadata, TextMap> {
public:
    using CZovMapEnumerator::CZovMapEnumerator;

    static HRESULT Create(const TextMap* map, size_t cursor, IEnumMetadata** out)
    {
        return Make<CZovMetadataEnumerator>(map, cursor, out);
    }
    // The clone starts at the same entry, then moves on its own over the same map.
    HRESULT Clone(IEnumMetadata** out) override { return Create(map_, cursor_, out); }
    HRESULT Next(BSTR* tag, BSTR* value) override
    {
        const auto* entry = Current();
        if (entry == nullptr)
            return E_FAIL;
        const HRESULT result = HandOut({{entry->tag, tag}, {entry->value, value}});
        // After a failure the cursor stays, so the next call tries the same entry again.
        if (SUCCEEDED(result))
            ++cursor_;
        return result;
    }
};

class CZovTextEnumerator final : public CZovMapEnumerator<IEnumTexts, LabelledTextMap> {
public:
    using CZovMapEnumerator::CZovMapEnumerator;

    static HRESULT Create(const LabelledTextMap* map, size_t cursor, IEnumTexts** out)
    {
        return Make<CZovTextEnumerator>(map, cursor, out);
    }
    HRESULT Clone(IEnumTexts** out) override { return Create(map_, cursor_, out); }
    HRESULT Next(BSTR* type, BSTR* label, BSTR* text) override
    {
        const auto* entry = Current();
        if (entry == nullptr)
            return E_FAIL;
        const HRESULT result =
            HandOut({{entry->tag, type}, {entry->value.label, label}, {entry->value.text, text}});
        if (SUCCEEDED(result))
            ++cursor_;
        return result;
    }
};

}  // namespace

HRESULT CreateMetadataEnumerator(const TextMap* map, IEnumMetadata** out)
{
    return CZovMetadataEnumerator::Create(map, 0, out);
}

HRESULT CreateTextEnumerator(const LabelledTextMap* map, IEnumTexts** out)
{
    return CZovTextEnumerator::Create(map, 0, out);
}

}  // namespace zov
