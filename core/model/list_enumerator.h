// The enumerator over a list of objects (tracks of a title, markers, file items and page sequences of a
// track). It reads the list through `Source` at every call, so a title's enumerator follows a change of
// play order; the list's owner must outlive it. Objects are handed out without references.
#pragma once

#include <algorithm>
#include <functional>
#include <new>
#include <span>

#include "content_model.h"

namespace zov {

template <class Item>
class CZovListEnumerator final : public CZovObject<IZovEnumerator<Item>> {
public:
    using Interface = IZovEnumerator<Item>;
    using Source = std::function<std::span<Item* const>()>;

    // A new enumerator with one reference at `cursor`.
    static HRESULT Create(Source source, size_t cursor, Interface** out)
    {
        if (out == nullptr)
            return E_POINTER;
        auto* enumerator = new (std::nothrow) CZovListEnumerator(std::move(source), cursor);
        *out = enumerator;
        if (enumerator == nullptr)
            return E_OUTOFMEMORY;
        enumerator->AddRef();
        return S_OK;
    }

    HRESULT Clone(Interface** out) override { return Create(source_, cursor_, out); }

    HRESULT Next(uint32_t count, Item** items, uint32_t* fetched) override
    {
        if (count > 0 && items == nullptr)
            return E_POINTER;
        const std::span<Item* const> list = source_();
        uint32_t copied = 0;
        while (copied < count && cursor_ < list.size())
            items[copied++] = list[cursor_++];
        if (fetched != nullptr)
            *fetched = copied;
        return copied < count ? S_FALSE : S_OK;
    }

    HRESULT Reset() override
    {
        cursor_ = 0;
        return S_OK;
    }

    HRESULT Skip(uint32_t count) override
    {
        const size_t size = source_().size();
        const size_t left = cursor_ < size ? size - cursor_ : 0;
        cursor_ = std::min(size, cursor_ + count);
        return count > left ? S_FALSE : S_OK;
    }

private:
    CZovListEnumerator(Source source, size_t cursor) : source_(std::move(source)), cursor_(cursor) {}

    Source source_;
    size_t cursor_;
};

}  // namespace zov
